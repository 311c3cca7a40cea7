// The drawing description: language tags, gzip-and-JSON reading (nesting bounded), the shared
// document and its holders, and the one-time translations merge with its failure cases (a named
// pipe and a deeply nested file among them).
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/language/RivetLanguage.h"
#include "framework/processor/RivetDrawingDocumentHold.h"

#include "tests/support/FileTraps.h"
#include "tests/support/ScopedDrawingDocument.h"
#include "tests/support/SupportFolderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using juce::RvDrawingJSON;
using nlohmann::json;

namespace
{

// Compresses the value and passes the bytes to the constructor, so the test documents go through
// the same gzip and JSON reading as any other input.
std::shared_ptr<RvDrawingJSON> documentOf(const json& value)
{
    const std::string gz = SupportFolderFixture::gzip(value.dump());
    return std::make_shared<RvDrawingJSON>(gz.data(), gz.size());
}

// The value types matter to the tests below: "bg" is a list, "clump-labels" an object keyed by
// language, and "flags" a null that a merge can replace with an object.
const json smallDocument = json::parse(R"({
    "bg": [{"label": "panel", "default": {"fill": ["f", 1]}}],
    "clump-labels": {"en": [{"label": "IN", "default": {"fill": ["f", 2]}}]},
    "param-labels": {"3": {"en": []}},
    "flags": null
})");

} // namespace

TEST(LanguageTag, EveryIndexAndBeyond)
{
    // Entry 0 belongs to index -1, so the tag for index n stands at n + 1: index 0 is "en", 12 is
    // "none", and 13 is the first one past the end.
    const std::vector<std::string> expected{"",   "en",      "ko",      "ja",  "pt", "fr",   "it", "es",
                                            "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none", ""};
    for (int language = -1; language <= 13; ++language)
        EXPECT_EQ(RivetLanguage::toLanguageTag(language), expected[size_t(language + 1)]) << language;
    // Far out of range, where a table access without a bounds check would read stray memory.
    EXPECT_EQ(RivetLanguage::toLanguageTag(1 << 30), "");
}

TEST(GunzipJson, ValidAndBrokenInput)
{
    const std::string valid = SupportFolderFixture::gzip(R"({"a": [1, 2]})");
    EXPECT_EQ(juce::gunzipJson(valid.data(), valid.size()), json::parse(R"({"a": [1, 2]})"));

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The rows fail at different stages: unpacking, parsing or text encoding. The second is valid
    // JSON and fails only because it is not compressed. In the UTF-8 row, C3 announces a
    // continuation byte that 28 is not, and FF never occurs in UTF-8.
    const Case broken[] = {
        {"truncated gzip", valid.substr(0, valid.size() / 2)},
        {"not gzip", R"({"a": 1})"},
        {"gzip of invalid JSON", SupportFolderFixture::gzip("{\"a\": ")},
        {"gzip of JSON with a comment", SupportFolderFixture::gzip("{\"a\": 1 /* no */}")},
        {"gzip of invalid UTF-8", SupportFolderFixture::gzip("{\"a\": \"\xC3\x28\xFF\"}")},
        {"empty", ""},
    };
    for (const Case& c : broken)
        EXPECT_TRUE(juce::gunzipJson(c.bytes.data(), c.bytes.size()).is_null()) << c.name;
    // Nested past any drawing: copying or merging it would recurse once per level.
    const std::string deep = SupportFolderFixture::gzip(tnwtest::nestedJson(65));
    // 65 levels are refused and 64 accepted, which pins the limit from both sides.
    EXPECT_TRUE(juce::gunzipJson(deep.data(), deep.size()).is_null());
    const std::string deepest = SupportFolderFixture::gzip(tnwtest::nestedJson(64));
    EXPECT_FALSE(juce::gunzipJson(deepest.data(), deepest.size()).is_null());
    // The size says 10 bytes although there is no data, so the pointer has to be tested and not
    // just the size.
    EXPECT_TRUE(juce::gunzipJson(nullptr, 10).is_null());
    // More decompressed bytes than allowed.
    const std::string big = SupportFolderFixture::gzip("[" + std::string(100000, ' ') + "1]");
    // The text unpacks to 100003 bytes, nearly all of it whitespace. It is valid JSON, so the
    // refusal at 50000 comes from the size limit alone, and with 200000 the same bytes give [1].
    EXPECT_TRUE(juce::gunzipJson(big.data(), big.size(), 50000).is_null());
    EXPECT_EQ(juce::gunzipJson(big.data(), big.size(), 200000), json::parse("[1]"));
}

TEST(DrawingDocument, LookupNeverInsertsAndReadsMissingAsNull)
{
    // The document is const, and nlohmann's operator[] with a missing key is undefined on a const
    // object, so the lookup has to test for each key before it descends.
    const json doc = smallDocument;
    EXPECT_EQ(juce::rvLookup(doc, {"clump-labels", "en"}).size(), 1u);
    EXPECT_TRUE(juce::rvLookup(doc, {"clump-labels", "fr"}).is_null());
    EXPECT_TRUE(juce::rvLookup(doc, {"bg", "en"}).is_null()); // an array on the way
    // The path meets a null before its last key; the lookup ends there with null and does not
    // throw.
    EXPECT_TRUE(juce::rvLookup(doc, {"flags", "arm"}).is_null());
    EXPECT_TRUE(juce::rvLookup(doc, {"nothing"}).is_null());
    EXPECT_EQ(doc, smallDocument);
}

// A language's list, or the English one when that language has no list.
TEST(DrawingDocument, LanguageListFallsBackToEnglish)
{
    // One language for each kind of value: a filled list, an empty list, an object and a null.
    // "es" is left out on purpose to cover a missing key.
    const json byLanguage = json::parse(R"({"en": [1], "fr": [2, 3], "ja": [], "ko": {"x": 1}, "it": null})");
    const struct
    {
        const char* tag;
        json expected;
    } cases[] = {
        {"fr", json::parse("[2, 3]")}, {"ja", json::array()}, // an empty list is the language's own
        {"es", json::parse("[1]")},                           // none
        {"ko", json::parse("[1]")},                           // not a list
        {"it", json::parse("[1]")},                           // null
        {"", json::parse("[1]")},                             // no language at all
        {"en", json::parse("[1]")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(juce::rvLanguageList(byLanguage, c.tag), c.expected) << c.tag;
    // With no English list either, the answer is null and not some other language's list.
    EXPECT_TRUE(juce::rvLanguageList(json::parse(R"({"fr": [2]})"), "es").is_null());
    EXPECT_TRUE(juce::rvLanguageList(json::parse("[1]"), "en").is_null());
}

TEST(DrawingDocument, EmbeddedDocumentParsesAndIsShared)
{
    // The parse counter runs for the whole process, so the tests compare with its value at the
    // start. The expected + 1 also needs every earlier holder of the shared document to be gone by
    // now.
    const int before = RvDrawingJSON::parseCount();
    auto a = RvDrawingJSON::getShared();
    auto b = RvDrawingJSON::getShared();
    EXPECT_EQ(a, b);
    EXPECT_EQ(RvDrawingJSON::parseCount(), before + 1);
    EXPECT_TRUE(a->document()->is_object());
    EXPECT_TRUE(a->document()->contains("bg"));
    // Both holders must let go. With one left, the next getShared would return the same document
    // and the count would not rise.
    a.reset();
    b.reset();
    // The last holder gone, the next request parses again.
    auto c = RvDrawingJSON::getShared();
    EXPECT_EQ(RvDrawingJSON::parseCount(), before + 2);
}

TEST(DrawingDocument, EightThreadsAtOnceGetOneParse)
{
    const int before = RvDrawingJSON::parseCount();
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element.
    std::vector<std::shared_ptr<RvDrawingJSON>> got(8);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            // The threads wait here until all of them exist, so that their calls overlap as far as
            // possible. Without the gate the first could finish before the last is started.
            while (!go.load())
                std::this_thread::yield();
            got[i] = RvDrawingJSON::getShared();
        });
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(RvDrawingJSON::parseCount(), before + 1);
    for (const auto& g : got)
        EXPECT_EQ(g, got.front());
}

// Each holder carries its own once flag beside its pointer. The flag limits the work to one run
// per holder, while the shared document limits the parsing to one for both.
TEST(DrawingDocument, PreloadFillsEachHolderOnceAndHoldersShare)
{
    const int before = RvDrawingJSON::parseCount();
    RivetDrawingDocumentHold first, second;
    juce::preloadDrawingJSON(first.drawingDocumentOnce, first.drawingDocument);
    ASSERT_NE(first.drawingDocument, nullptr);
    // A raw pointer adds no owner; it only shows that the repeated call did not replace the
    // object.
    const auto* held = first.drawingDocument.get();
    juce::preloadDrawingJSON(first.drawingDocumentOnce, first.drawingDocument);
    EXPECT_EQ(first.drawingDocument.get(), held); // the second call with the same flag does nothing
    // The second holder's flag is unused, so this preload does run, yet the parse count still ends
    // at before + 1.
    juce::preloadDrawingJSON(second.drawingDocumentOnce, second.drawingDocument);
    EXPECT_EQ(*first.drawingDocument, *second.drawingDocument);
    EXPECT_EQ(RvDrawingJSON::parseCount(), before + 1);
    // Editors that come and go reuse the held document.
    {
        // Goes out of scope at once. The count stays put because the two holders above still own
        // the document.
        auto editor = RvDrawingJSON::getShared();
    }
    EXPECT_EQ(RvDrawingJSON::parseCount(), before + 1);
}

TEST(DrawingDocument, CorruptEmbeddedDocumentReadsAsNull)
{
    const std::string garbage = "not a drawing";
    RvDrawingJSON drawing(garbage.data(), garbage.size());
    // Even after a failed parse the pointer is set and leads to a JSON null, so callers can
    // dereference it without a test.
    ASSERT_NE(drawing.document(), nullptr);
    EXPECT_TRUE(drawing.document()->is_null());
    EXPECT_TRUE(juce::rvLookup(*drawing.document(), {"bg"}).is_null());
}

TEST(DrawingDocument, ScopedFixtureIsSeenAndUndone)
{
    // Holding the shared object throughout keeps it from being released and parsed anew, which
    // would make the pointer comparison at the end meaningless.
    auto shared = RvDrawingJSON::getShared();
    const auto original = shared->document();
    {
        ScopedDrawingDocument fixture(json::parse(R"({"bg": []})"));
        EXPECT_EQ(*RvDrawingJSON::getShared()->document(), json::parse(R"({"bg": []})"));
    }
    // Compares pointers, so the very same document is back and not just an equal one.
    EXPECT_EQ(shared->document(), original);
}

// ---- Translations ---------------------------------------------------------------------------------

class Translations : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // folder and a drawing that has not merged yet. Members are built in this order and destroyed
    // in reverse, so the folder outlives the drawing.
    SupportFolderFixture support;
    std::shared_ptr<RvDrawingJSON> drawing = documentOf(smallDocument);
};

TEST_F(Translations, FrenchGroupLabelsAppearAndEnglishStays)
{
    support.writeTranslations(SupportFolderFixture::gzip(
        R"({"clump-labels": {"fr": [{"label": "ENTRÉE", "default": {"fill": ["f", 3]}}]}})"));
    // Keeps the old document alive across the merge, which lets the checks below compare both
    // versions.
    const auto before = drawing->document();
    drawing->mergeTranslationsOnce();
    const auto after = drawing->document();
    // The pointers differ: the merge publishes a new document and leaves the old one untouched, so
    // readers need no lock while they use theirs.
    EXPECT_NE(after, before);
    EXPECT_EQ(juce::rvLookup(*after, {"clump-labels", "fr"}).size(), 1u);
    EXPECT_EQ(juce::rvLookup(*after, {"clump-labels", "en"}), juce::rvLookup(*before, {"clump-labels", "en"}));
    // A reader that held the document from before the merge still reads it unchanged.
    EXPECT_EQ(*before, smallDocument);
    EXPECT_EQ(drawing->translationsReads(), 1);
    // The second call does not open the file again; the number of reads stays at 1.
    drawing->mergeTranslationsOnce();
    EXPECT_EQ(drawing->translationsReads(), 1);
}

TEST_F(Translations, ArraysReplaceAndNewObjectsAreTakenOver)
{
    support.writeTranslations(SupportFolderFixture::gzip(R"({
        "bg": [{"label": "other", "default": {"fill": ["f", 9]}}, {"default": {}}],
        "flags": {"arm": []},
        "hud-controls": {"0": {"0": {"ja": []}}}
    })"));
    drawing->mergeTranslationsOnce();
    const auto doc = drawing->document();
    // The document had one entry and the file has two. The result is 2 and not 3, so lists are
    // replaced whole and never joined.
    EXPECT_EQ(juce::rvLookup(*doc, {"bg"}).size(), 2u);
    EXPECT_EQ(juce::rvLookup(*doc, {"bg"})[0]["label"], "other");
    EXPECT_TRUE(juce::rvLookup(*doc, {"flags", "arm"}).is_array());                 // null in the document
    EXPECT_TRUE(juce::rvLookup(*doc, {"hud-controls", "0", "0", "ja"}).is_array()); // absent in the document
}

TEST_F(Translations, BadFilesLeaveTheDocumentAndAreNotReadAgain)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The first two rows put an object where smallDocument holds a list, once at the top level and
    // once a level deeper. The last row is one byte over the file size limit.
    const Case cases[] = {
        {"object meeting an array", SupportFolderFixture::gzip(R"({"bg": {"fr": []}})")},
        {"object meeting a text", SupportFolderFixture::gzip(R"({"clump-labels": {"en": {"x": 1}}})")},
        {"garbage", "garbage, not gzip"},
        {"gzip of null", SupportFolderFixture::gzip("null")},
        {"gzip of an array", SupportFolderFixture::gzip("[1, 2]")},
        {"oversized file", std::string(RvDrawingJSON::maxTranslationsFileBytes + 1, 'x')},
    };
    for (const Case& c : cases)
    {
        // A document tries its merge only once, so each case needs a fresh one, or the later rows
        // would never be read.
        auto fresh = documentOf(smallDocument);
        support.writeTranslations(c.bytes);
        const auto before = fresh->document();
        testing::internal::CaptureStderr();
        fresh->mergeTranslationsOnce();
        fresh->mergeTranslationsOnce();
        const std::string report = testing::internal::GetCapturedStderr();
        // Pointer equality: after a refused file the document is not even swapped for an equal
        // copy.
        EXPECT_EQ(fresh->document(), before) << c.name;
        // Two calls but a single line of output, so the failure is reported by the first call and
        // not repeated.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << c.name << ": " << report;
        EXPECT_EQ(fresh->translationsReads(), 1) << c.name;
    }
}

TEST_F(Translations, NamedPipeOrDeeplyNestedFileIsRefusedWithoutStallingOrRecursing)
{
    {
        // A pipe can be created only in a directory that exists, and nothing has been written to
        // the support folder yet in this test.
        std::filesystem::create_directories(support.translationsFile().parent_path());
        const tnwtest::NamedPipe pipe(support.translationsFile().string());
        ASSERT_TRUE(pipe.isMade());
        const auto before = drawing->document();
        testing::internal::CaptureStderr();
        // Opening a pipe for reading normally blocks until a writer appears, so the merge runs
        // under a time limit. It has to recognise the file type before it waits for data.
        EXPECT_TRUE(pipe.finishesWithin([&] { drawing->mergeTranslationsOnce(); }));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a regular file"), std::string::npos);
        EXPECT_EQ(drawing->document(), before);
    }
    {
        // A value nested 100000 deep where the document holds a list: merging would copy it.
        support.writeTranslations(SupportFolderFixture::gzip(R"({"bg": )" + tnwtest::nestedJson(100000) + "}"));
        // The fixture's drawing used up its one attempt on the pipe, so this block needs another
        // document.
        auto fresh = documentOf(smallDocument);
        const auto before = fresh->document();
        testing::internal::CaptureStderr();
        fresh->mergeTranslationsOnce();
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(fresh->document(), before);
    }
}

TEST_F(Translations, MissingFileMergesNothingQuietly)
{
    testing::internal::CaptureStderr();
    const auto before = drawing->document();
    drawing->mergeTranslationsOnce();
    EXPECT_EQ(drawing->document(), before);
    // A missing file does not count as a read, and unlike a bad file it produces no message.
    EXPECT_EQ(drawing->translationsReads(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Translations, OversizedDecompressionIsRefused)
{
    // Small on disk, over the decompressed limit.
    const std::string huge = "{\"bg\": [" + std::string(RvDrawingJSON::maxTranslationsJsonBytes, ' ') + "]}";
    support.writeTranslations(SupportFolderFixture::gzip(huge));
    // Makes sure the compressed file is under the file size limit. Otherwise that earlier limit
    // could refuse it and the decompression limit would go untested. The text itself is valid
    // JSON, so only its size can be the reason.
    ASSERT_LT(std::filesystem::file_size(support.translationsFile()), RvDrawingJSON::maxTranslationsFileBytes);
    const auto before = drawing->document();
    testing::internal::CaptureStderr();
    drawing->mergeTranslationsOnce();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(drawing->document(), before);
}

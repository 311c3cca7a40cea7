// The drawing description's reader on mutated documents, under AddressSanitizer and
// UndefinedBehaviorSanitizer, seeded with the embedded description cut into its parts (each shape
// list under its own path, small enough for thousands of cases):
// - a mutated part, compressed, goes through the gzip reader and the JSON parser, and every list
//   in it through the shape reader, in both styles;
// - compressed parts with mutated bytes (the header's flags and declared lengths, the deflate
//   stream, the trailer's size) go through the gzip reader;
// - mutated parts as the user's translations file are merged into a document, and the result read.
// Nothing may crash or read out of bounds; a document that is not gzip-compressed JSON reads as
// null.
#include "framework/graphics/RvDrawingData.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/RvDrawingShape.h"

#include "tests/support/FuzzMutator.h"
#include "tests/support/SupportFolderFixture.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using nlohmann::json;

namespace
{
/// The embedded description cut into documents of one part each: {"bg": [...]}, {"param-labels":
/// {"3": {...}}} and so on, down to the level below each top-level member.
std::vector<std::string> seeds()
{
    const json whole = juce::gunzipJson(BinaryData::RvDrawing_json_gz, std::size_t(BinaryData::RvDrawing_json_gzSize));
    std::vector<std::string> parts;
    for (const auto& [key, value] : whole.items())
    {
        if (!value.is_object())
        {
            parts.push_back(json{{key, value}}.dump());
            continue;
        }
        for (const auto& [child, part] : value.items())
            parts.push_back(json{{key, json{{child, part}}}}.dump());
    }
    return parts;
}

/// Reads every array and object in `document` as a shape list, in both styles, as the views do
/// with the lists they look up.
void readEveryList(const json& document)
{
    std::vector<const json*> nodes{&document};
    for (std::size_t i = 0; i < nodes.size() && i < 20000; ++i)
    {
        const json& node = *nodes[i];
        if (!node.is_structured())
            continue;
        (void)juce::RvDrawingData::readDrawingData(node, "default", {});
        (void)juce::RvDrawingData::readDrawingData(node, "dark", {1, 2, 16});
        for (const json& child : node)
            nodes.push_back(&child);
    }
}
} // namespace

TEST(DrawingDescriptionFuzz, MutatedPartsAreParsedAndReadSafely)
{
    const std::vector<std::string> parts = seeds();
    ASSERT_GT(parts.size(), 20u);
    tnwtest::fuzz::Mutator mutator(4110);
    int parsed = 0;
    for (int n = 0; n < 2000; ++n)
    {
        const std::string text = mutator.mutate(parts[std::size_t(mutator.below(int(parts.size())))], true);
        const std::string gzip = SupportFolderFixture::gzip(text);
        const juce::RvDrawingJSON drawing(gzip.data(), gzip.size());
        const auto document = drawing.document();
        ASSERT_NE(document, nullptr);
        if (json::parse(text, nullptr, false).is_discarded())
        {
            ASSERT_TRUE(document->is_null()) << "case " << n;
            continue;
        }
        parsed += document->is_null() ? 0 : 1;
        readEveryList(*document);
    }
    EXPECT_GT(parsed, 0);
}

TEST(DrawingDescriptionFuzz, MutatedCompressedBytesAreRefusedOrParsed)
{
    const std::vector<std::string> parts = seeds();
    tnwtest::fuzz::Mutator mutator(4111);
    for (int n = 0; n < 3000; ++n)
    {
        std::string gzip = SupportFolderFixture::gzip(parts[std::size_t(mutator.below(int(parts.size())))]);
        switch (mutator.below(4))
        {
        case 0:
            // An extra field declared in the header, up to 65535 bytes long, that is not there.
            gzip[3] = char(gzip[3] | 0x04);
            gzip.insert(10, std::string{char(mutator.below(256)), char(mutator.below(256))});
            break;
        case 1:
            // The trailer's declared size (and check) changed.
            for (int i = 1; i <= 8 && i <= int(gzip.size()); ++i)
                gzip[gzip.size() - std::size_t(i)] = char(mutator.below(256));
            break;
        default:
            gzip = mutator.mutate(gzip, false);
            break;
        }
        const json document = juce::gunzipJson(gzip.data(), gzip.size(), std::size_t(1) << 20);
        readEveryList(document);
    }
}

TEST(DrawingDescriptionFuzz, MutatedTranslationsAreMergedOrRefusedSafely)
{
    const std::vector<std::string> parts = seeds();
    const SupportFolderFixture support;
    tnwtest::fuzz::Mutator mutator(4112);
    const std::string base = SupportFolderFixture::gzip(parts[0]);
    for (int n = 0; n < 600; ++n)
    {
        const std::string text = mutator.mutate(parts[std::size_t(mutator.below(int(parts.size())))], true);
        support.writeTranslations(mutator.below(8) == 0 ? mutator.mutate(SupportFolderFixture::gzip(text), false)
                                                        : SupportFolderFixture::gzip(text));
        juce::RvDrawingJSON drawing(base.data(), base.size());
        testing::internal::CaptureStderr();
        drawing.mergeTranslationsOnce();
        (void)testing::internal::GetCapturedStderr();
        readEveryList(*drawing.document());
    }
}

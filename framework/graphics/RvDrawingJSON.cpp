#include "framework/graphics/RvDrawingJSON.h"

#include "platform/boundedread/TNWBoundedRead.h"
#include "platform/paths/TNWSupportPaths.h"

#include "product/data/RivetProductInfo.h"

#include <BinaryData.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>

namespace juce
{
namespace
{
std::atomic<int> documentsParsed{0};

/// Deeper than any drawing description or translations file (their depth is 8).
constexpr unsigned maxDrawingNesting = 64;

/// One line on standard error about the translations file; the drawing goes on without it.
void reportTranslations(const std::string& path, const char* what)
{
    std::fprintf(stderr, "Translations file %s not merged: %s\n", path.c_str(), what);
}
} // namespace

nlohmann::json gunzipJson(const void* data, std::size_t size, std::size_t maxBytes)
{
    if (data == nullptr || size == 0)
        return nullptr;
    MemoryInputStream source(data, size, false); // reads the caller's bytes in place
    GZIPDecompressorInputStream gunzip(&source, false, GZIPDecompressorInputStream::gzipFormat);
    if (gunzip.isExhausted())
        return nullptr;

    // The bytes as they are (not through juce::String, which would change invalid UTF-8): nlohmann
    // checks the encoding while it parses.
    MemoryBlock text;
    std::size_t used = 0;
    constexpr int chunk = 64 * 1024;
    for (;;)
    {
        if (used + chunk > text.getSize())
            text.ensureSize(std::max(text.getSize() * 2, used + chunk));
        const int got = gunzip.read(static_cast<char*>(text.getData()) + used, chunk);
        if (got <= 0)
            break;
        used += std::size_t(got);
        if (used > maxBytes)
            return nullptr;
    }
    try
    {
        const auto* begin = static_cast<const char*>(text.getData());
        // Copying or merging a value recurses once per level: a text nested past any drawing's
        // depth (8) is not one.
        if (!tnw::platform::jsonNestingWithin(std::string_view(begin, used), maxDrawingNesting))
            return nullptr;
        return nlohmann::json::parse(begin, begin + used, nullptr, true, false);
    }
    catch (...)
    {
        return nullptr;
    }
}

const nlohmann::json& rvLookup(const nlohmann::json& value, std::initializer_list<std::string_view> keys)
{
    static const nlohmann::json none;
    const nlohmann::json* at = &value;
    for (std::string_view key : keys)
    {
        if (!at->is_object())
            return none;
        const auto it = at->find(key);
        if (it == at->end())
            return none;
        at = &*it;
    }
    return *at;
}

const nlohmann::json& rvLanguageList(const nlohmann::json& byLanguage, std::string_view tag)
{
    const nlohmann::json& own = rvLookup(byLanguage, {tag});
    return own.is_array() ? own : rvLookup(byLanguage, {"en"});
}

// ---- RvDrawingJSON ------------------------------------------------------------------------------

std::shared_ptr<RvDrawingJSON> RvDrawingJSON::getShared()
{
    static SpinLock lock;
    static std::weak_ptr<RvDrawingJSON> weak;
    const SpinLock::ScopedLockType hold(lock); // released on every path, also when parsing throws
    std::shared_ptr<RvDrawingJSON> shared = weak.lock();
    if (shared == nullptr)
    {
        shared = std::make_shared<RvDrawingJSON>();
        weak = shared;
    }
    return shared;
}

RvDrawingJSON::RvDrawingJSON()
    : RvDrawingJSON(BinaryData::RvDrawing_json_gz, std::size_t(BinaryData::RvDrawing_json_gzSize))
{
}

RvDrawingJSON::RvDrawingJSON(const void* gzip, std::size_t size)
    : current(std::make_shared<const nlohmann::json>(gunzipJson(gzip, size)))
{
    documentsParsed.fetch_add(1);
}

int RvDrawingJSON::parseCount() { return documentsParsed.load(); }

RvDrawingJSON::Document RvDrawingJSON::document() const { return current.load(); }

void RvDrawingJSON::publish(Document next)
{
    if (next == nullptr)
        next = std::make_shared<const nlohmann::json>();
    current.store(std::move(next));
}

void RvDrawingJSON::mergeTranslationsOnce()
{
    std::call_once(translationsOnce, [this] { mergeTranslations(); });
}

void RvDrawingJSON::mergeTranslations()
{
    // Nothing may leave: an exception out of call_once would leave the flag unset, and every later
    // paint would read and fail on the same file again.
    std::string path;
    try
    {
        path = resolveSupportPath(translationsPath());
        if (path.empty())
            return;
        // Only a regular file, opened without blocking (a named pipe there would stall the reader
        // for good), and never more than one byte past the limit.
        const tnw::platform::BoundedRead read = tnw::platform::readBoundedFile(path, maxTranslationsFileBytes);
        if (read.status == tnw::platform::BoundedReadStatus::missing || File(path).isDirectory())
            return;
        translationReads.fetch_add(1);
        if (read.status != tnw::platform::BoundedReadStatus::ok)
        {
            reportTranslations(path, read.problem.c_str());
            return;
        }
        nlohmann::json translations = gunzipJson(read.bytes.data(), read.bytes.size(), maxTranslationsJsonBytes);
        if (!translations.is_object())
        {
            reportTranslations(path, "not a gzip-compressed JSON object (or over 64 MiB decompressed)");
            return;
        }
        auto merged = std::make_shared<nlohmann::json>(*document());
        // Objects merge key by key; anything else (shape lists included) replaces the value.
        merged->update(translations, true);
        publish(std::move(merged));
    }
    catch (const std::exception& e)
    {
        reportTranslations(path, e.what());
    }
    catch (...)
    {
        reportTranslations(path, "unknown failure");
    }
}

// ---- preloadDrawingJSON -------------------------------------------------------------------------

void preloadDrawingJSON(std::once_flag& once, RvDrawingDocumentHolder& holder)
{
    std::call_once(
        once, [&holder] { holder = std::make_unique<std::shared_ptr<RvDrawingJSON>>(RvDrawingJSON::getShared()); });
}

} // namespace juce

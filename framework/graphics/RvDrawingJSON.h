// The drawing description: the editor's static artwork (pane backgrounds, group and parameter
// labels, control backgrounds, choice and HUD labels) as one JSON document, embedded gzip-compressed
// as "RvDrawing.json.gz", parsed once per process while anyone holds it, and merged once with the
// user's translations file the first time a language other than English is asked for.
//
// The document is copy-on-write: a published value is never changed; the merge builds a new one and
// replaces the shared pointer as a whole, so a reader that took the document keeps reading the one it
// took. Readers navigate with `rvLookup`, which never inserts into the shared value, and take a
// language's list with `rvLanguageList`, which falls back to English.
//
// Threads: `getShared`, `document`, `mergeTranslationsOnce` and the lookups from any thread (the
// message thread builds controls, the render thread paints). The merge reads a file: it runs at most
// once per instance, on the thread of the first non-English reader.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace juce
{
/// Decompresses a gzip member and parses it as strict JSON (no comments). A null value for anything
/// that is not gzip, is cut short, decompresses to more than `maxBytes`, is not valid JSON in
/// valid UTF-8 or nests deeper than 64 levels. Any thread.
nlohmann::json gunzipJson(const void* data, std::size_t size, std::size_t maxBytes = std::size_t(64) << 20);

/// The value under `keys` in turn, each looked up in an object; a static null value when a key is
/// missing or a value on the way is not an object. Never inserts. Any thread.
const nlohmann::json& rvLookup(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

/// The shape list under language `tag` in `byLanguage` (an object of language tags to shape lists),
/// or the English one ("en") when that language has none: a missing translation never leaves a
/// text undrawn. A static null value when neither is there. Never inserts. Any thread.
const nlohmann::json& rvLanguageList(const nlohmann::json& byLanguage, std::string_view tag);

class RvDrawingJSON
{
public:
    using Document = std::shared_ptr<const nlohmann::json>;

    /// The process-wide instance, made (and the embedded document parsed) when none is alive. The
    /// parse runs under a spin lock, so callers at the same time share one parse.
    static std::shared_ptr<RvDrawingJSON> getShared();

    /// Parses the embedded document and publishes it (a null value when it is missing or corrupt).
    RvDrawingJSON();
    /// Parses `size` bytes of gzip at `gzip` instead of the embedded document.
    RvDrawingJSON(const void* gzip, std::size_t size);

    /// The current document (never null; a null JSON value when there is no artwork).
    Document document() const;

    /// Replaces the current document as a whole; readers holding the previous one keep it.
    void publish(Document next);

    /// Runs `mergeTranslations` once per instance (readers call this before a lookup for any
    /// language index other than 0); later callers wait for the first to finish.
    void mergeTranslationsOnce();

    /// Merges the translations file into a copy of the document and publishes the copy. The file
    /// missing (or a folder): nothing. Unreadable, not a regular file (it is opened without
    /// blocking), larger than `maxTranslationsFileBytes`, decompressing to more than
    /// `maxTranslationsJsonBytes`, not JSON, or not matching the document's structure: nothing is
    /// published and one line goes to standard error.
    void mergeTranslations();

    /// Translations file limits: the file lies where any program of the user may write.
    static constexpr std::size_t maxTranslationsFileBytes = std::size_t(16) << 20;
    static constexpr std::size_t maxTranslationsJsonBytes = std::size_t(64) << 20;

    /// Number of documents parsed by constructors in this process (tests watch the sharing).
    static int parseCount();
    /// Number of times this instance opened the translations file (tests watch the once-only rule).
    int translationsReads() const { return translationReads.load(); }

    std::once_flag translationsOnce;

private:
    std::atomic<Document> current;
    std::atomic<int> translationReads{0};
};

/// The processor's hold on the document: its once-flag and the holder it fills.
using RvDrawingDocumentHolder = std::unique_ptr<std::shared_ptr<RvDrawingJSON>>;

/// Run by the editor's constructor before anything else: once per `once` flag, stores a new
/// reference to the shared document in `holder` (replacing what it held), so the document lives
/// as long as the processor and later editors reuse it. Message thread.
void preloadDrawingJSON(std::once_flag& once, RvDrawingDocumentHolder& holder);

} // namespace juce

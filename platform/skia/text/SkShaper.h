// SkShaper: turns a UTF-8 text into runs of positioned glyphs with HarfBuzz. Four run iterators split
// the text (bidirectional level on FriBidi, script, language, font with fallback through a font
// manager); the text is shaped over the intersection of their runs, on one line, and the runs are
// handed to a RunHandler in visual order.
//
// Threads: a shaper and its iterators belong to one thread; several shapers may run at once.
#pragma once

#include "platform/skia/core/SkGeometry.h"
#include "platform/skia/text/SkFont.h"
#include "platform/skia/text/SkFontMgr.h"

#include <cstddef>
#include <memory>

class SkShaper
{
public:
    class RunIterator
    {
    public:
        virtual ~RunIterator() = default;
        /// Moves to the next run (the first on the first call).
        virtual void consume() = 0;
        /// Byte offset just past the current run.
        virtual size_t endOfCurrentRun() const = 0;
        /// True when every run has been consumed.
        virtual bool atEnd() const = 0;
    };
    class FontRunIterator : public RunIterator
    {
    public:
        virtual const SkFont& currentFont() const = 0;
    };
    class BiDiRunIterator : public RunIterator
    {
    public:
        /// Unicode bidirectional embedding level: even left to right, odd right to left.
        virtual uint8_t currentLevel() const = 0;
    };
    class ScriptRunIterator : public RunIterator
    {
    public:
        virtual SkFourByteTag currentScript() const = 0;
    };
    class LanguageRunIterator : public RunIterator
    {
    public:
        virtual const char* currentLanguage() const = 0;
    };

    /// An OpenType feature over bytes [start, end) of the text.
    struct Feature
    {
        SkFourByteTag tag;
        uint32_t value;
        size_t start;
        size_t end;
    };

    class RunHandler
    {
    public:
        virtual ~RunHandler() = default;

        struct Range
        {
            constexpr Range() = default;
            constexpr Range(size_t begin, size_t size) : fBegin(begin), fSize(size) {}
            size_t begin() const { return fBegin; }
            size_t end() const { return fBegin + fSize; }
            size_t size() const { return fSize; }
            size_t fBegin = 0, fSize = 0;
        };
        struct RunInfo
        {
            const SkFont& fFont;
            uint8_t fBidiLevel;
            SkVector fAdvance;
            size_t glyphCount;
            Range utf8Range;
        };
        /// Where the shaper writes a run: glyphs, positions (with the glyph offsets added when
        /// `offsets` is null), clusters (byte offsets into the whole text), all relative to `point`.
        struct Buffer
        {
            SkGlyphID* glyphs;
            SkPoint* positions;
            SkPoint* offsets;
            uint32_t* clusters;
            SkPoint point;
        };

        virtual void beginLine() = 0;
        virtual void runInfo(const RunInfo&) = 0;
        virtual void commitRunInfo() = 0;
        virtual Buffer runBuffer(const RunInfo&) = 0;
        virtual void commitRunBuffer(const RunInfo&) = 0;
        virtual void commitLine() = 0;
    };

    /// A shaper whose fallback typefaces come from `fontMgr` (the default manager when null).
    static std::unique_ptr<SkShaper> Make(sk_sp<SkFontMgr> fontMgr = nullptr);
    /// Drops the shaper's own reusable buffers (the typefaces keep their outline caches).
    static void PurgeCaches();

    /// Runs of FriBidi levels; `bidiLevel` 0xFE takes the direction from the first strong character
    /// (left to right without one), 0xFF the same with right to left as default, other values fix it
    /// by parity. Null when FriBidi fails.
    static std::unique_ptr<BiDiRunIterator> MakeBiDiRunIterator(const char* utf8, size_t utf8Bytes, uint8_t bidiLevel);
    /// Runs of Unicode script; Common and Inherited characters join their neighbours, and a text of
    /// only those takes `script`.
    static std::unique_ptr<ScriptRunIterator> MakeScriptRunIterator(const char* utf8, size_t utf8Bytes,
                                                                    SkFourByteTag script);
    /// One run in the language of the global C++ locale's name.
    static std::unique_ptr<LanguageRunIterator> MakeStdLanguageRunIterator(const char* utf8, size_t utf8Bytes);
    /// Runs of one font: `font` where its typeface has the character, else the manager's typeface for
    /// (requestName, requestStyle, the language) that has it, else `font`.
    static std::unique_ptr<FontRunIterator> MakeFontMgrRunIterator(const char* utf8, size_t utf8Bytes,
                                                                   const SkFont& font, sk_sp<SkFontMgr> fallback,
                                                                   const char* requestName, SkFontStyle requestStyle,
                                                                   const LanguageRunIterator* language);

    virtual ~SkShaper() = default;

    /// Shapes the text as one line (`width` is accepted and not used) into the handler.
    void shape(const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi,
               ScriptRunIterator& script, LanguageRunIterator& language, const Feature* features, size_t featuresSize,
               SkScalar width, RunHandler* handler) const;

private:
    explicit SkShaper(sk_sp<SkFontMgr> mgr) : fontMgr(std::move(mgr)) {}
    sk_sp<SkFontMgr> fontMgr;
};

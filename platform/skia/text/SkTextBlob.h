// SkTextBlob: immutable runs of positioned glyphs, each with its font, and optionally the UTF-8 text
// and clusters the glyphs came from. SkTextBlobBuilder collects the runs.
//
// Threads: a blob is immutable and may be drawn from any thread; a builder is used by one thread.
#pragma once

#include "platform/skia/core/SkGeometry.h"
#include "platform/skia/core/SkRefCnt.h"
#include "platform/skia/text/SkFont.h"

#include <memory>
#include <string>
#include <vector>

class SkTextBlob final : public SkRefCnt
{
public:
    struct Run
    {
        SkFont font;
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions; ///< one per glyph, relative to the blob's origin
        std::string utf8;               ///< the text of the run (may be empty)
        std::vector<uint32_t> clusters; ///< per glyph, a byte offset into `utf8` (empty without text)
    };

    const std::vector<Run>& runs() const { return runList; }
    /// Union of the glyph outlines' bounds (conservative: the bounds of each glyph's outline).
    SkRect bounds() const;

private:
    friend class SkTextBlobBuilder;
    std::vector<Run> runList;
};

class SkTextBlobBuilder
{
public:
    /// Storage of the run just allocated; valid until the next alloc or make.
    struct RunBuffer
    {
        SkGlyphID* glyphs = nullptr;
        SkScalar* pos = nullptr; ///< x, y pairs
        char* utf8text = nullptr;
        uint32_t* clusters = nullptr;
        SkPoint* points() const { return reinterpret_cast<SkPoint*>(pos); }
    };

    SkTextBlobBuilder() = default;
    SkTextBlobBuilder(const SkTextBlobBuilder&) = delete;
    SkTextBlobBuilder& operator=(const SkTextBlobBuilder&) = delete;

    /// A run of `count` glyphs with a position each (negative counts are 0); bounds are not used.
    const RunBuffer& allocRunPos(const SkFont& font, int count, const SkRect* bounds = nullptr);
    /// As allocRunPos, plus `textByteCount` bytes of UTF-8 text and a cluster per glyph.
    const RunBuffer& allocRunTextPos(const SkFont& font, int count, int textByteCount, const SkRect* bounds = nullptr);
    /// The blob of the runs so far (null when no run has a glyph); the builder starts over empty.
    sk_sp<SkTextBlob> make();

private:
    std::unique_ptr<SkTextBlob> blob;
    RunBuffer current;
};

/// Draws glyph outlines at their positions offset by origin, filled or stroked as the paint says.
/// Nothing for a font size of 0 (the drawing layer's shared glyph painter; SkCanvas's text calls use it).
class SkCanvas;
class SkPaint;
void SkDrawGlyphs(SkCanvas* canvas, const SkFont& font, const SkGlyphID glyphs[], const SkPoint positions[],
                  size_t count, SkPoint origin, const SkPaint& paint);

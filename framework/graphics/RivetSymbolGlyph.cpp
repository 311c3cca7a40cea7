/*
 * Both functions end in one drawSimpleText call: the rectangle form passes its corners on, and the
 * corner form measures the text to find the pen position.
 */
#include "framework/graphics/RivetSymbolGlyph.h"

namespace juce
{

void drawGlyphInBox(SkCanvas* canvas, const std::string& text, uint32_t colour, SkPoint topLeft, SkPoint bottomRight,
                    float size)
{
    if (canvas == nullptr)
        return;
    const RivetTextStyle style = makeFont(fontSymbols, colour, 1, 0xFF111111, 0, size);
    const float width = style.font.measureText(text.data(), text.size(), SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    style.font.getMetrics(&metrics);
    const float x = topLeft.fX + ((bottomRight.fX - topLeft.fX) - width) / 2;
    // Skia's y grows downward, so half the cap height is added: a box from 0 to 20 with cap height
    // 10 puts the baseline at 15 and the capitals between 5 and 15.
    const float y = topLeft.fY + (bottomRight.fY - topLeft.fY) / 2 + metrics.fCapHeight / 2;
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    canvas->drawSimpleText(text.data(), text.size(), SkTextEncoding::kUTF8, x, y, style.font, paint);
}

void drawCentredText(SkCanvas* canvas, const std::string& text, uint32_t colour, SkRect rect, float size)
{
    drawGlyphInBox(canvas, text, colour, {rect.fLeft, rect.fTop}, {rect.fRight, rect.fBottom}, size);
}

} // namespace juce

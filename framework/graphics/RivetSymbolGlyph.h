// A glyph of the symbol font (or any short text in it) drawn centred in a box: the icons of the menu
// items and of the preset list.
//
// Threads: the thread that paints the canvas.
#pragma once

#include "platform/skia/core/SkiaCore.h"

#include "framework/graphics/RivetFonts.h"

#include <cstdint>
#include <string>

namespace juce
{

/// Draws `text` in font id 3 at `size`, centred horizontally by its measured width in the box, with the
/// baseline at the box's middle plus half the cap height.
void drawGlyphInBox(SkCanvas* canvas, const std::string& text, uint32_t colour, SkPoint topLeft, SkPoint bottomRight,
                    float size);
/// drawGlyphInBox over a rectangle.
void drawCentredText(SkCanvas* canvas, const std::string& text, uint32_t colour, SkRect rect, float size);

} // namespace juce

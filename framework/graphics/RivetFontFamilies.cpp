#include "framework/graphics/RivetFontFamilies.h"

std::string fontFamilyName(int fontId)
{
    // Every reader resolves an unknown id to the regular text font rather than failing.
    if (fontId < 0 || fontId >= rivetFontCount)
        fontId = fontTextRegular;
    return fontFamilyNames[static_cast<std::size_t>(fontId)];
}

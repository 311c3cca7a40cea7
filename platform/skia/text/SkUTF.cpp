/*
 * Decodes UTF-8 strictly and encodes code points back. NextUTF8 consumes either one complete valid
 * sequence or a single bad byte, so the loop in DecodeUTF8 advances on every step and ends at the
 * text's length.
 */
#include "platform/skia/text/SkUTF.h"

namespace SkUTF
{

SkUnichar NextUTF8(const char* text, size_t length, size_t& i)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char b = s[i];
    int extra = 0;
    SkUnichar c = 0, min = 0;
    if (b < 0x80)
    {
        ++i;
        return b;
    }
    // 0xC0 and 0xC1 could only start overlong forms of values below 0x80, so they are refused as
    // lead bytes.
    if (b >= 0xC2 && b <= 0xDF)
        extra = 1, c = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        extra = 2, c = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        extra = 3, c = b & 0x07, min = 0x10000;
    else
    {
        ++i;
        return kReplacement;
    }
    if (i + size_t(extra) >= length) // truncated at the end of the text
    {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned char t = s[i + size_t(k)];
        if ((t & 0xC0) != 0x80)
        {
            ++i;
            return kReplacement;
        }
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        c = (c << 6) | (t & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 yields 0, below 0x800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    {
        ++i;
        return kReplacement;
    }
    i += size_t(extra) + 1;
    return c;
}

Decoded DecodeUTF8(const char* text, size_t length)
{
    Decoded d;
    d.codePoints.reserve(length);
    d.offsets.reserve(length + 1);
    size_t i = 0;
    while (i < length)
    {
        d.offsets.push_back(i);
        d.codePoints.push_back(NextUTF8(text, length, i));
    }
    // With this closing entry, code point k spans offsets[k] to offsets[k + 1], the last one
    // included.
    d.offsets.push_back(length);
    return d;
}

void AppendUTF8(std::string& out, SkUnichar c)
{
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
        out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    else if (c < 0x10000)
        out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    else
        out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F)),
            out += char(0x80 | (c & 0x3F));
}

} // namespace SkUTF

// UTF-8 decoding shared by the text part of the drawing layer. An invalid or truncated sequence
// counts as one bad byte, read as U+FFFD, so a text is never read past its given length and every
// byte belongs to exactly one code point.
#pragma once

#include "platform/skia/text/SkFontTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace SkUTF
{

constexpr SkUnichar kReplacement = 0xFFFD;

/// The code point at text[i] (i < length); advances i past it (one byte for a bad sequence).
SkUnichar NextUTF8(const char* text, size_t length, size_t& i);

/// Code points of a UTF-8 text with the byte offset where each starts.
struct Decoded
{
    std::vector<SkUnichar> codePoints;
    std::vector<size_t> offsets; ///< one per code point, plus the text length at the end
};
Decoded DecodeUTF8(const char* text, size_t length);

/// Appends the UTF-8 form of c (U+FFFD for a surrogate or a value beyond U+10FFFF).
void AppendUTF8(std::string& out, SkUnichar c);

} // namespace SkUTF

// JUCE's binary wrapping of an XML state, as AudioProcessor::copyXmlToBinary writes it: the magic
// number, the text's length, the text and a zero byte. Tests build crafted states with it, and
// `declared` may say another length than the text has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace XmlStateBlob
{
inline std::vector<std::uint8_t> wrap(const std::string& text, std::size_t declared)
{
    std::vector<std::uint8_t> blob;
    for (const auto value : {std::uint32_t(0x21324356), std::uint32_t(declared)})
        for (int k = 0; k < 4; ++k)
            blob.push_back(std::uint8_t(value >> (8 * k)));
    blob.insert(blob.end(), text.begin(), text.end());
    blob.push_back(0);
    return blob;
}

inline std::vector<std::uint8_t> wrap(const std::string& text) { return wrap(text, text.size()); }
} // namespace XmlStateBlob

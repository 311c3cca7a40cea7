// The checks that a saved state from outside (a host's project, a preset a host stores) passes
// before any of JUCE's readers sees it. JUCE's readers trust what they read: its XML parser
// recurses once per nesting level and reads text as UTF-8 without checking it, its base64 reader
// allocates whatever length the text declares, and its ValueTree reader loops over and allocates
// whatever counts the data declares. Each check here walks the data once and allocates nothing but
// its result; its own calls nest at most as deep as the data may, so that no input can overflow
// the stack or make anyone allocate more than the data holds.
//
// - hostStateText: the XML text of a host state blob (JUCE's binary XML: a magic number, the
//   text's length and the text), refused unless the text fits in the blob, is well-formed UTF-8
//   without a zero byte, is one well-formed XML 1.0 document whose root element is closed, nests
//   elements at most `maxStateNesting` deep and holds every parameter value as a number the plug-in
//   writes (see checkStateXml). JUCE's parser takes a text cut
//   short inside the root's start tag as a root with the attributes read so far (the one cut
//   right after an opening quote as an empty value, which reads as 0), so a state cut short would
//   otherwise be restored in part.
// - decodeStateString: the bytes of the LV2 state string JUCE's LV2 wrapper writes ("<length>."
//   and JUCE's own base64 alphabet), refused unless the length is a plain decimal that the text
//   carries exactly.
// - checkPrivateSection: JUCE's private section at the end of a VST3 state (one ValueTree in
//   JUCE's binary form), refused when a count or length it declares exceeds the bytes it holds, a
//   string in it is not well-formed UTF-8, or it nests deeper than `maxStateNesting`.
//
// Each returns the reason for a refusal as an English sentence for the log; an empty reason means
// accepted. None of them throws. Plain C++, without JUCE, so that the format wrappers and the
// sanitised tests compile them as they are.
//
// Threads: any; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace RivetStateGuards
{
/// The deepest element nesting a state is allowed: the host state holds two levels (the root and
/// "PluginState") and JUCE's private section one; the rest is headroom for what a later version
/// might add, far below what could exhaust a stack.
constexpr int maxStateNesting = 8;

/// The text of a host state blob, or the reason it is refused.
struct HostStateText
{
    /// The XML text inside the blob (a view into the caller's data), valid when `refusal` is empty.
    std::string_view text;
    std::string refusal;
};

/// Unwraps JUCE's binary XML (magic number 0x21324356, little-endian text length, the text) and
/// checks the text with checkStateXml.
HostStateText hostStateText(const void* data, std::size_t size);

/// The reason `text` is refused as a state document, or empty when it is accepted. Accepted: well-
/// formed UTF-8 without zero bytes, other control characters than tab, line feed and carriage
/// return, or U+FFFE and U+FFFF, holding one well-formed XML 1.0 document of at most
/// `maxStateNesting` nested elements: an XML declaration (first in the text, if any, spelt as XML
/// spells it: version 1.x, an optional encoding name and standalone "yes" or "no"), comments,
/// processing instructions (with a target that is not "xml" in any case) and white space around one
/// root element, which is closed, every end tag closing the element opened last, tags with double-
/// or single-quoted attribute values (each name once per tag, no '<' in a value), text, CDATA
/// sections, the five named references as XML spells them ("&quot;", not "&Quot;") and the
/// decimal and hexadecimal ("&#x") references of characters XML allows. Anything JUCE's parser
/// would read differently is refused too: a document type declaration (its entities can expand
/// into elements), any other '&', and element or attribute names with characters outside ASCII
/// letters, digits and "_-:.". And every parameter value (an attribute named '_' and digits, on any
/// element) must be a number as the plug-in writes one: JUCE's text of a double ("0.5",
/// "0.6666666865348816", "1.0", "1e-6") or the stream forms older JUCE versions wrote ("1e-06",
/// "1e+06"), finite, with nothing before or after it; JUCE's reader would take "abc", "", "1,5",
/// " 5" or "0x1" for a number and set the parameter to what it made of it.
std::string checkStateXml(std::string_view text);

/// The reason `bytes` is not well-formed UTF-8 (overlong forms, surrogates, code points above
/// U+10FFFF and zero bytes refused), or empty.
std::string checkUtf8(std::string_view bytes);

/// The bytes of an LV2 state string of `size` bytes (a terminating zero byte and what follows it
/// are ignored), or the reason it is refused in `refusal` (then the result is empty). Accepted: 1
/// to 10 decimal digits of at most 2^31 - 1, a '.', then exactly the characters of JUCE's base64
/// alphabet (".A-Za-z0-9+") that carry that many bytes; white space between them is skipped as
/// JUCE's reader skips it.
std::vector<std::uint8_t> decodeStateString(const char* text, std::size_t size, std::string& refusal);

/// The reason JUCE's private section of `size` bytes is refused, or empty when JUCE's ValueTree
/// reader may read it.
std::string checkPrivateSection(const void* data, std::size_t size);

/// What the processor offers the patched format wrappers: a restore that says whether it took the
/// state, so that a refused one reaches the host as the format's error status. The processor
/// implements it; a wrapper asks for it with a dynamic_cast.
class CheckedRestore
{
public:
    /// Restores from a host state blob; false when the blob was refused and nothing changed.
    virtual bool restoreCheckedState(const void* data, std::size_t size) = 0;

protected:
    ~CheckedRestore() = default;
};
} // namespace RivetStateGuards

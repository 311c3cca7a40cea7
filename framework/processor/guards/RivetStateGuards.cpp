#include "framework/processor/guards/RivetStateGuards.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace RivetStateGuards
{
namespace
{
constexpr std::uint32_t xmlMagic = 0x21324356;
constexpr std::string_view base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

std::uint32_t littleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The characters of an element or attribute name; JUCE's parser takes more (any letter), so a
/// name with others is refused rather than read differently.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view lowerCase)
{
    if (text.size() - at < lowerCase.size())
        return false;
    for (std::size_t k = 0; k < lowerCase.size(); ++k)
    {
        char c = text[at + k];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lowerCase[k])
            return false;
    }
    return true;
}

/// A character XML 1.0 allows in a document (its production Char).
bool isXmlChar(std::uint64_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

/// Checks the character reference at text[at] == '&' and moves `at` past it. Taken are the five
/// named references of XML as they are spelled ("&quot;", never "&Quot;") and the decimal and
/// hexadecimal ("&#x", never "&#X") references of characters XML allows. JUCE's parser reads more
/// (any case, any name up to the next ';' anywhere, or an entity that expands into markup): a
/// document that is not well-formed is refused rather than read its way.
std::string skipReference(std::string_view text, std::size_t& at)
{
    for (std::string_view named : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        if (text.substr(at + 1, named.size()) == named)
        {
            at += 1 + named.size();
            return {};
        }
    std::size_t k = at + 1;
    if (k < text.size() && text[k] == '#')
    {
        ++k;
        const bool hex = k < text.size() && text[k] == 'x';
        if (hex)
            ++k;
        const std::size_t digitsStart = k;
        std::uint64_t code = 0;
        for (; k < text.size() && k - digitsStart < 13; ++k)
        {
            const char c = text[k];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                break;
            code = code * (hex ? 16 : 10) + std::uint64_t(digit);
        }
        const std::size_t digits = k - digitsStart;
        if (digits >= 1 && digits <= (hex ? 8u : 12u) && k < text.size() && text[k] == ';' && isXmlChar(code))
        {
            at = k + 1;
            return {};
        }
        return "it holds a malformed numeric character reference";
    }
    return "it holds an '&' that starts no known character reference";
}

/// Whether `name` is the name of a parameter value: '_' and the parameter's decimal number.
bool isParameterValueName(std::string_view name)
{
    if (name.size() < 2 || name[0] != '_')
        return false;
    for (const char c : name.substr(1))
        if (c < '0' || c > '9')
            return false;
    return true;
}

/// Whether `value` is a number as the plug-in writes a parameter's value: JUCE's text of a double
/// (XmlElement's attribute of a double: "0.0", "0.6666666865348816", "1.0", "1e-6", "1.5e7"),
/// and the forms of C++'s stream output that older JUCE versions wrote ("1e-06", "1e+06"): an
/// optional minus, digits, optionally a point and digits, optionally 'e', a sign and digits,
/// nothing before or after it, and finite.
bool isWrittenNumber(std::string_view value)
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < value.size() && value[at] >= '0' && value[at] <= '9')
            ++at;
        return at > from;
    };
    if (at < value.size() && value[at] == '-')
        ++at;
    if (!digits())
        return false;
    if (at < value.size() && value[at] == '.')
    {
        ++at;
        if (!digits())
            return false;
    }
    if (at < value.size() && value[at] == 'e')
    {
        ++at;
        if (at < value.size() && (value[at] == '-' || value[at] == '+'))
            ++at;
        if (!digits())
            return false;
    }
    if (at != value.size())
        return false;
    // A number too large for a double reads as infinity, which no saved value ever is; one too
    // small reads as (nearly) zero, which is what it says.
    double number = 0.0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error == std::errc::result_out_of_range)
    {
        const std::size_t exponent = value.find('e');
        return exponent != std::string_view::npos && value[exponent + 1] == '-';
    }
    return error == std::errc() && end == value.data() + value.size() && std::isfinite(number);
}

std::string nestingRefusal() { return "its elements nest deeper than " + std::to_string(maxStateNesting) + " levels"; }

/// Walks JUCE's binary ValueTree form as JUCE's reader does, checking every declared count and
/// length against the bytes left.
class PrivateSectionWalk
{
public:
    PrivateSectionWalk(const unsigned char* data, std::size_t size) : at(data), left(size) {}

    /// A tree; `valid` false when its type is empty, where JUCE's reader stops.
    std::string tree(int depth, bool& valid)
    {
        if (depth > maxStateNesting)
            return nestingRefusal();
        std::string_view type;
        if (auto r = string(type); !r.empty())
            return r;
        valid = !type.empty();
        if (!valid)
            return {};
        int properties = 0;
        if (auto r = count(properties, "property count"); !r.empty() || properties < 0)
            return r;
        for (int i = 0; i < properties; ++i)
        {
            std::string_view name;
            if (auto r = string(name); !r.empty())
                return r;
            if (!name.empty())
                if (auto r = value(depth); !r.empty())
                    return r;
        }
        int children = 0;
        if (auto r = count(children, "child count"); !r.empty())
            return r;
        for (int i = 0; i < children; ++i)
        {
            bool childValid = false;
            if (auto r = tree(depth + 1, childValid); !r.empty())
                return r;
            if (!childValid)
                break;
        }
        return {};
    }

private:
    std::string take(std::size_t n, const char* what)
    {
        if (n > left)
            return std::string("its ") + what + " declares more bytes than the section holds";
        at += n;
        left -= n;
        return {};
    }

    std::string compressedInt(int& result)
    {
        result = 0;
        if (left == 0)
            return "it ends inside a number";
        const unsigned char sizeByte = *at;
        take(1, "");
        const int n = sizeByte & 0x7f;
        if (n == 0)
            return {};
        if (n > 4)
            return "it holds a malformed number";
        if (std::size_t(n) > left)
            return "it ends inside a number";
        unsigned char bytes[4] = {};
        std::memcpy(bytes, at, std::size_t(n));
        take(std::size_t(n), "");
        const std::uint32_t magnitude = littleEndian32(bytes);
        if (magnitude > std::uint32_t(INT_MAX))
            return "it holds a number out of range";
        result = (sizeByte & 0x80) != 0 ? -int(magnitude) : int(magnitude);
        return {};
    }

    /// A count of items that each take at least one byte: never more than the bytes left.
    std::string count(int& result, const char* what)
    {
        if (auto r = compressedInt(result); !r.empty())
            return r;
        if (result > 0 && std::size_t(result) > left)
            return std::string("its ") + what + " of " + std::to_string(result) + " exceeds the " + std::to_string(left)
                   + " bytes left";
        return {};
    }

    std::string string(std::string_view& result)
    {
        const void* end = std::memchr(at, 0, left);
        if (end == nullptr)
            return "it ends inside a string";
        result = std::string_view(reinterpret_cast<const char*>(at),
                                  std::size_t(static_cast<const unsigned char*>(end) - at));
        if (auto r = checkUtf8(result); !r.empty())
            return "a string in it is not valid text: " + r;
        take(result.size() + 1, "string");
        return {};
    }

    /// A value held at nesting level `depth`; an array's values are one level deeper.
    std::string value(int depth)
    {
        int bytes = 0;
        if (auto r = compressedInt(bytes); !r.empty() || bytes <= 0)
            return r;
        if (left == 0)
            return "it ends inside a value";
        const unsigned char marker = *at;
        take(1, "");
        const std::size_t payload = std::size_t(bytes) - 1;
        if (payload > left)
            return "a value in it declares " + std::to_string(payload) + " bytes but only " + std::to_string(left)
                   + " are left";
        switch (marker)
        {
        case 1: // int
            return take(4, "number");
        case 4: // double
        case 6: // int64
            return take(8, "number");
        case 2: // true
        case 3: // false
            return {};
        case 5: // string
        {
            const std::string_view text(reinterpret_cast<const char*>(at), payload);
            if (auto r = checkUtf8(text.substr(0, text.find('\0'))); !r.empty())
                return "a string in it is not valid text: " + r;
            return take(payload, "string");
        }
        case 7: // array
        {
            if (depth + 1 > maxStateNesting)
                return nestingRefusal();
            int elements = 0;
            if (auto r = count(elements, "array length"); !r.empty())
                return r;
            for (int i = 0; i < elements; ++i)
                if (auto r = value(depth + 1); !r.empty())
                    return r;
            return {};
        }
        default: // binary, undefined and unknown kinds are skipped by their length
            return take(payload, "value");
        }
    }

    const unsigned char* at;
    std::size_t left;
};
} // namespace

std::string checkUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;)
    {
        const unsigned char b = p[i];
        if (b == 0)
            return "it holds a zero byte";
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        int extra = 0;
        std::uint32_t code = 0;
        if (b >= 0xC2 && b <= 0xDF)
            extra = 1, code = b & 0x1Fu;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2, code = b & 0x0Fu;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3, code = b & 0x07u;
        else
            return "it is not UTF-8 (a byte that starts no character)";
        if (n - i <= std::size_t(extra))
            return "it is not UTF-8 (it ends inside a character)";
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char c = p[i + std::size_t(k)];
            if ((c & 0xC0) != 0x80)
                return "it is not UTF-8 (a character is cut short)";
            code = code << 6 | (c & 0x3Fu);
        }
        const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return "it is not UTF-8 (an overlong form, a surrogate or a code point out of range)";
        i += std::size_t(extra) + 1;
    }
    return {};
}

namespace
{
/// Walks a state's text as one XML document and refuses what is not well-formed: text outside the
/// root element, an element left open (a text cut short anywhere before the root's end tag), an
/// end tag that closes another element than the last one opened, a tag, comment, processing
/// instruction or CDATA section cut short, an attribute without '=' and a quoted value, the same
/// attribute twice in one tag, '<' inside an attribute value, "]]>" in text, and what JUCE's parser
/// would read differently from a well-formed document (see checkStateXml). The open elements' names
/// are kept in a stack as deep as a state may nest.
class StateXmlWalk
{
public:
    explicit StateXmlWalk(std::string_view t) : text(t) {}

    std::string document()
    {
        if (auto r = miscellany(true); !r.empty())
            return r;
        if (at >= text.size())
            return "it holds no root element";
        if (text[at] != '<' || startsWith("</"))
            return "it holds text outside its root element";
        if (auto r = rootElement(); !r.empty())
            return r;
        if (auto r = miscellany(false); !r.empty())
            return r;
        if (at < text.size())
            return "it holds more than its root element";
        return {};
    }

private:
    bool startsWith(std::string_view s) const { return text.substr(at, s.size()) == s; }

    bool skipSpaces()
    {
        const std::size_t from = at;
        while (at < text.size() && isAsciiSpace(text[at]))
            ++at;
        return at != from;
    }

    /// The name at the current position (empty when none starts there), moved past.
    std::string_view name()
    {
        const std::size_t from = at;
        if (at < text.size() && isNameChar(text[at]) && !(text[at] >= '0' && text[at] <= '9') && text[at] != '-'
            && text[at] != '.')
            while (at < text.size() && isNameChar(text[at]))
                ++at;
        return text.substr(from, at - from);
    }

    /// Moves past the first `end` after `skip` characters; the refusal names `what` when the text
    /// ends first.
    std::string skipPast(std::size_t skip, std::string_view end, const char* what)
    {
        const std::size_t found = text.find(end, at + skip);
        if (found == std::string_view::npos)
            return std::string("it is cut short inside ") + what;
        at = found + end.size();
        return {};
    }

    /// A comment, a processing instruction (the XML declaration only first in the text, as
    /// `documentStart` says), or, where the caller allows them, nothing; at '<'.
    std::string commentOrInstruction(bool documentStart, bool& found)
    {
        found = true;
        if (startsWith("<!--"))
        {
            const std::size_t end = text.find("--", at + 4);
            if (end == std::string_view::npos)
                return "it is cut short inside a comment";
            if (end + 2 >= text.size() || text[end + 2] != '>')
                return end + 2 >= text.size() ? "it is cut short inside a comment" : "it holds '--' inside a comment";
            at = end + 3;
            return {};
        }
        if (startsWith("<?"))
        {
            at += 2;
            const std::string_view target = name();
            if (target.empty())
                return at >= text.size() ? "it is cut short inside a processing instruction"
                                         : "it holds a processing instruction without a target";
            // "xml" in any case is reserved: the declaration, spelt so, first in the text.
            if (target.size() == 3 && startsWithIgnoringCase(target, 0, "xml"))
            {
                if (!documentStart || target != "xml")
                    return "it holds an XML declaration that is not at its start";
                return declaration();
            }
            if (at < text.size() && !isAsciiSpace(text[at]) && !startsWith("?>"))
                return "it holds a malformed processing instruction";
            return skipPast(0, "?>", "a processing instruction");
        }
        found = false;
        return {};
    }

    /// The rest of the XML declaration after "<?xml": version 1.x, then optionally the encoding
    /// and whether the document stands alone, each a pseudo-attribute in quotes, then "?>".
    std::string declaration()
    {
        const auto cutShort = [this] { return at >= text.size(); };
        const auto pseudoAttribute = [this](std::string_view attributeName, std::string_view& value) -> bool {
            const std::size_t from = at;
            if (!skipSpaces() || text.substr(at, attributeName.size()) != attributeName)
            {
                at = from;
                return false;
            }
            at += attributeName.size();
            skipSpaces();
            if (at >= text.size() || text[at] != '=')
                return false;
            ++at;
            skipSpaces();
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return false;
            const char quote = text[at];
            const std::size_t end = text.find(quote, at + 1);
            if (end == std::string_view::npos)
                return false;
            value = text.substr(at + 1, end - at - 1);
            at = end + 1;
            return true;
        };
        if (text.find("?>", at) == std::string_view::npos)
            return "it is cut short inside the XML declaration";
        const char* malformed = "it holds a malformed XML declaration";
        std::string_view version;
        if (!pseudoAttribute("version", version))
            return cutShort() ? "it is cut short inside the XML declaration" : malformed;
        if (version.size() < 3 || version.substr(0, 2) != "1."
            || version.find_first_not_of("0123456789", 2) != std::string_view::npos)
            return malformed;
        std::string_view encoding;
        if (pseudoAttribute("encoding", encoding))
        {
            const bool letterFirst =
                !encoding.empty()
                && ((encoding[0] >= 'a' && encoding[0] <= 'z') || (encoding[0] >= 'A' && encoding[0] <= 'Z'));
            for (const char c : encoding)
                if (!(isNameChar(c) && c != ':'))
                    return malformed;
            if (!letterFirst)
                return malformed;
        }
        std::string_view standalone;
        if (pseudoAttribute("standalone", standalone) && standalone != "yes" && standalone != "no")
            return malformed;
        skipSpaces();
        if (cutShort() || (text[at] == '?' && at + 1 >= text.size()))
            return "it is cut short inside the XML declaration";
        if (!startsWith("?>"))
            return malformed;
        at += 2;
        return {};
    }

    /// White space, comments and processing instructions, before the root element (`prolog`) or
    /// after it.
    std::string miscellany(bool prolog)
    {
        for (;;)
        {
            skipSpaces();
            const bool documentStart = prolog && at == 0;
            if (at >= text.size())
                return {};
            bool found = false;
            if (auto r = commentOrInstruction(documentStart, found); !r.empty())
                return r;
            if (found)
                continue;
            if (startsWith("<!"))
                return "it holds a document type declaration";
            return {};
        }
    }

    /// A start tag from its '<': the name and the attributes up to '>' or "/>".
    std::string startTag(std::string_view& tagName, bool& empty)
    {
        ++at;
        tagName = name();
        if (tagName.empty())
            return at >= text.size() ? "it is cut short inside a tag" : "it holds a tag without a name";
        attributeNames.clear();
        for (;;)
        {
            const bool spaced = skipSpaces();
            if (at >= text.size())
                return "it is cut short inside a tag";
            if (text[at] == '>' || startsWith("/>"))
            {
                empty = text[at] == '/';
                at += empty ? 2 : 1;
                break;
            }
            if (text[at] == '/' && at + 1 >= text.size())
                return "it is cut short inside a tag";
            const std::string_view attribute = name();
            if (!spaced || attribute.empty())
                return "it holds a stray character inside a tag";
            skipSpaces();
            if (at >= text.size())
                return "it is cut short inside a tag";
            if (text[at] != '=')
                return "it holds an attribute without a value";
            ++at;
            skipSpaces();
            if (at >= text.size())
                return "it is cut short inside a tag";
            const char quote = text[at];
            if (quote != '"' && quote != '\'')
                return "it holds an attribute value without quotes";
            const std::size_t valueStart = at + 1;
            for (++at; at < text.size() && text[at] != quote;)
            {
                if (text[at] == '<')
                    return "it holds a '<' inside an attribute value";
                if (text[at] != '&')
                    ++at;
                else if (auto r = skipReference(text, at); !r.empty())
                    return r;
            }
            if (at >= text.size())
                return "it is cut short inside a tag";
            if (isParameterValueName(attribute) && !isWrittenNumber(text.substr(valueStart, at - valueStart)))
                return "the value of its attribute " + std::string(attribute)
                       + " is not a number as the plug-in writes one";
            ++at;
            attributeNames.push_back(attribute);
        }
        std::sort(attributeNames.begin(), attributeNames.end());
        if (std::adjacent_find(attributeNames.begin(), attributeNames.end()) != attributeNames.end())
            return "it holds one attribute twice in a tag";
        return {};
    }

    /// The root element from its '<' to the end of its end tag.
    std::string rootElement()
    {
        std::array<std::string_view, maxStateNesting> open{};
        int depth = 0;
        for (;;)
        {
            // At the '<' of a start tag.
            if (depth == maxStateNesting)
                return nestingRefusal();
            std::string_view tagName;
            bool empty = false;
            if (auto r = startTag(tagName, empty); !r.empty())
                return r;
            if (empty && depth == 0)
                return {};
            if (!empty)
                open[std::size_t(depth++)] = tagName;

            // Content up to the next start tag, or the end tags that close the root.
            for (bool nextStartTag = false; !nextStartTag;)
            {
                if (at >= text.size())
                    return "it is cut short: its root element is not closed";
                const char c = text[at];
                if (c == '&')
                {
                    if (auto r = skipReference(text, at); !r.empty())
                        return r;
                    continue;
                }
                if (c != '<')
                {
                    if (startsWith("]]>"))
                        return "it holds \"]]>\" in its text";
                    ++at;
                    continue;
                }
                bool found = false;
                if (auto r = commentOrInstruction(false, found); !r.empty())
                    return r;
                if (found)
                    continue;
                if (startsWith("<![CDATA["))
                {
                    if (auto r = skipPast(9, "]]>", "a CDATA section"); !r.empty())
                        return r;
                }
                else if (startsWith("<!"))
                    return "it holds a document type declaration";
                else if (startsWith("</"))
                {
                    at += 2;
                    const std::string_view closed = name();
                    skipSpaces();
                    if (at >= text.size())
                        return "it is cut short inside a tag";
                    if (closed.empty() || text[at] != '>')
                        return "it holds a malformed end tag";
                    if (closed != open[std::size_t(depth - 1)])
                        return "its end tag </" + std::string(closed) + "> closes no element of that name";
                    ++at;
                    if (--depth == 0)
                        return {};
                }
                else
                    nextStartTag = true;
            }
        }
    }

    std::string_view text;
    std::size_t at = 0;
    /// The attribute names of the tag being read.
    std::vector<std::string_view> attributeNames;
};
} // namespace

namespace
{
/// The reason `text` (well-formed UTF-8) holds a character XML 1.0 does not allow: a control
/// character other than tab, line feed and carriage return, or U+FFFE or U+FFFF.
std::string checkXmlChars(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            return "it holds a control character that XML does not allow";
        if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF
            && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return "it holds a noncharacter (U+FFFE or U+FFFF) that XML does not allow";
    }
    return {};
}
} // namespace

std::string checkStateXml(std::string_view text)
{
    if (auto r = checkUtf8(text); !r.empty())
        return r;
    if (auto r = checkXmlChars(text); !r.empty())
        return r;
    return StateXmlWalk(text).document();
}

HostStateText hostStateText(const void* data, std::size_t size)
{
    HostStateText result;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (data == nullptr || size <= 8)
    {
        result.refusal = "the state is too short (" + std::to_string(size) + " bytes)";
        return result;
    }
    if (littleEndian32(bytes) != xmlMagic)
    {
        result.refusal = "the state does not start with the XML state's magic number";
        return result;
    }
    const std::uint32_t length = littleEndian32(bytes + 4);
    if (length == 0 || length > size - 8 || length > std::uint32_t(INT_MAX))
    {
        result.refusal =
            "the state declares " + std::to_string(length) + " bytes of text but holds " + std::to_string(size - 8);
        return result;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes + 8), length);
    if (auto r = checkStateXml(text); !r.empty())
    {
        result.refusal = "the state's text is refused: " + r;
        return result;
    }
    result.text = text;
    return result;
}

std::vector<std::uint8_t> decodeStateString(const char* text, std::size_t size, std::string& refusal)
{
    refusal.clear();
    const std::string_view s(text == nullptr ? "" : text, text == nullptr ? 0 : strnlen(text, size));
    std::size_t i = 0;
    std::uint64_t declared = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    {
        declared = declared * 10 + std::uint64_t(s[i] - '0');
        if (i >= 10 || declared > std::uint64_t(INT_MAX))
        {
            refusal = "the state string declares a length of more than " + std::to_string(INT_MAX) + " bytes";
            return {};
        }
    }
    if (i == 0 || i >= s.size() || s[i] != '.')
    {
        refusal = "the state string does not start with a length and '.'";
        return {};
    }
    const std::string_view payload = s.substr(i + 1);
    std::uint64_t carried = 0;
    for (const char c : payload)
    {
        if (isAsciiSpace(c))
            continue;
        if (base64Alphabet.find(c) == std::string_view::npos)
        {
            refusal = "the state string holds a character outside its alphabet";
            return {};
        }
        ++carried;
    }
    const std::uint64_t expected = (declared * 8 + 5) / 6;
    if (carried != expected)
    {
        refusal = "the state string declares " + std::to_string(declared) + " bytes but carries "
                  + std::to_string(carried * 6 / 8);
        return {};
    }
    std::vector<std::uint8_t> bytes(std::size_t(declared), 0);
    std::size_t out = 0;
    std::uint32_t pending = 0;
    int pendingBits = 0;
    for (const char c : payload)
    {
        if (isAsciiSpace(c))
            continue;
        pending |= std::uint32_t(base64Alphabet.find(c)) << pendingBits;
        pendingBits += 6;
        while (pendingBits >= 8 && out < bytes.size())
        {
            bytes[out++] = std::uint8_t(pending & 0xFF);
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    return bytes;
}

std::string checkPrivateSection(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    bool valid = false;
    return PrivateSectionWalk(static_cast<const unsigned char*>(data), size).tree(1, valid);
}
} // namespace RivetStateGuards

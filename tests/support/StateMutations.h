// Mutations of saved states for the state readers' fuzz tests, in the shapes that break readers:
// truncation, bit flips, bytes inserted, removed and repeated, deep nesting, invalid UTF-8, markup
// and references that parsers read differently, huge declared lengths and values of the wrong
// type. A mutator is seeded, so that a failing case repeats from its seed and index.
//
// The host state's XML text is mutated as text and then wrapped in JUCE's binary XML (whose header
// is itself damaged now and then); an LV2 state string is JUCE's encoding of such a blob, or that
// string damaged; a private section is JUCE's ValueTree bytes damaged, or a tree of random depth.
#pragma once

#include "tests/support/XmlStateBlob.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <string>
#include <vector>

namespace StateMutations
{
using Bytes = std::vector<std::uint8_t>;

class Mutator
{
public:
    explicit Mutator(juce::int64 seed) : random(seed) {}

    /// One to three mutations of an XML text.
    std::string xmlText(std::string text)
    {
        for (int n = 1 + random.nextInt(3); n > 0; --n)
            mutateText(text);
        return text;
    }

    /// A host state blob from `seedText`: mostly the mutated text wrapped with its true length,
    /// sometimes with a damaged header or cut short.
    Bytes hostState(const std::string& seedText)
    {
        const std::string text = xmlText(seedText);
        Bytes blob = XmlStateBlob::wrap(text);
        switch (random.nextInt(10))
        {
        case 0:
            setLength(blob,
                      pick<std::uint32_t>({0u, 1u, std::uint32_t(text.size() + 1), std::uint32_t(text.size() + 2),
                                           0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, std::uint32_t(random.nextInt())}));
            break;
        case 1:
            blob.resize(std::size_t(random.nextInt(int(blob.size()))));
            break;
        case 2:
            blob[std::size_t(random.nextInt(8))] ^= std::uint8_t(1 << random.nextInt(8));
            break;
        default:
            break;
        }
        return blob;
    }

    /// An LV2 state string (as the host hands it over, with its zero byte) for `blob`: JUCE's
    /// encoding, mostly of a mutated state, sometimes itself damaged.
    std::string stateString(const Bytes& blob)
    {
        std::string s = juce::MemoryBlock(blob.data(), blob.size()).toBase64Encoding().toStdString();
        if (random.nextBool())
            return s;
        const std::size_t dot = s.find('.');
        switch (random.nextInt(5))
        {
        case 0: // the declared length
            s = pick<std::string>({"-1", "99999999999999999999", "2147483647", "2147483648", "4294967295", "0", "",
                                   "+12", "1e3", " 12", std::to_string(random.nextInt(1 << 20))})
                + s.substr(dot);
            break;
        case 1:
            s.resize(std::size_t(random.nextInt(int(s.size()) + 1)));
            break;
        case 2:
            s.insert(std::size_t(random.nextInt(int(s.size()) + 1)),
                     pick<std::string>({"$", " ", "\n", "-", ",", "\xC3\xA9", std::string(1, '\0'), "==", "."}));
            break;
        case 3:
            if (!s.empty())
                s.erase(std::size_t(random.nextInt(int(s.size()))), std::size_t(1 + random.nextInt(4)));
            break;
        default:
            if (!s.empty())
                s[std::size_t(random.nextInt(int(s.size())))] = char(random.nextInt(256));
            break;
        }
        return s;
    }

    /// A private section from `seed` (JUCE's ValueTree bytes): damaged bytes, a declared count or
    /// length made huge, or a tree of random depth and width that JUCE itself writes.
    Bytes privateSection(const Bytes& seed)
    {
        Bytes b = seed;
        switch (random.nextInt(6))
        {
        case 0:
            for (int flips = 1 + random.nextInt(4); flips > 0 && !b.empty(); --flips)
                b[std::size_t(random.nextInt(int(b.size())))] ^= std::uint8_t(1 << random.nextInt(8));
            break;
        case 1:
            b.resize(std::size_t(random.nextInt(int(b.size()) + 1)));
            break;
        case 2: // a huge or out-of-range number where a count or length may stand
        {
            const Bytes number = pick<Bytes>({{4, 0xFF, 0xFF, 0xFF, 0x7F},
                                              {4, 0, 0, 0, 0x80},
                                              {0x84, 0xFF, 0xFF, 0xFF, 0x7F},
                                              {5, 1, 1, 1, 1, 1},
                                              {1, 0xFF},
                                              {0}});
            const std::size_t at = std::size_t(random.nextInt(int(b.size()) + 1));
            b.insert(b.begin() + std::ptrdiff_t(at), number.begin(), number.end());
            break;
        }
        case 3: // a value's kind changed
            for (std::size_t i = 0; i < b.size(); ++i)
                if (b[i] >= 1 && b[i] <= 9 && random.nextInt(3) == 0)
                    b[i] = std::uint8_t(random.nextInt(12));
            break;
        case 4:
            b = generatedTree();
            break;
        default:
            if (!b.empty())
            {
                const std::size_t at = std::size_t(random.nextInt(int(b.size())));
                const std::size_t length = std::min<std::size_t>(b.size() - at, std::size_t(1 + random.nextInt(16)));
                b.insert(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at),
                         b.begin() + std::ptrdiff_t(at + length));
            }
            break;
        }
        return b;
    }

private:
    template <typename T>
    T pick(std::initializer_list<T> choices)
    {
        return *(choices.begin() + random.nextInt(int(choices.size())));
    }

    static std::string repeat(const std::string& s, int times)
    {
        std::string r;
        r.reserve(s.size() * std::size_t(times));
        for (int i = 0; i < times; ++i)
            r += s;
        return r;
    }

    static void setLength(Bytes& blob, std::uint32_t length)
    {
        for (int k = 0; k < 4; ++k)
            blob[std::size_t(4 + k)] = std::uint8_t(length >> (8 * k));
    }

    std::size_t position(const std::string& text) { return std::size_t(random.nextInt(int(text.size()) + 1)); }

    /// Mostly a place between markup (after a '>' or before a '<'), where inserted elements are
    /// read as elements; otherwise anywhere.
    std::size_t boundary(const std::string& text)
    {
        std::vector<std::size_t> places;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '<')
                places.push_back(i);
            else if (text[i] == '>')
                places.push_back(i + 1);
        if (places.empty() || random.nextInt(5) == 0)
            return position(text);
        return places[std::size_t(random.nextInt(int(places.size())))];
    }

    void mutateText(std::string& text)
    {
        switch (random.nextInt(10))
        {
        case 0:
            text.resize(position(text));
            break;
        case 1:
            for (int flips = 1 + random.nextInt(4); flips > 0 && !text.empty(); --flips)
                text[std::size_t(random.nextInt(int(text.size())))] ^= char(1 << random.nextInt(8));
            break;
        case 2:
            if (!text.empty())
            {
                const std::size_t at = std::size_t(random.nextInt(int(text.size())));
                text.erase(at, std::size_t(1 + random.nextInt(32)));
            }
            break;
        case 3: // a span repeated
            if (!text.empty())
            {
                const std::size_t at = std::size_t(random.nextInt(int(text.size())));
                const std::string span = text.substr(at, std::size_t(1 + random.nextInt(64)));
                text.insert(at, repeat(span, 1 + random.nextInt(8)));
            }
            break;
        case 4: // nesting, deep or just beyond what a state holds
        {
            const int depth = pick<int>({2, 7, 9, 64, 3000, 20000});
            const bool closed = random.nextBool();
            text.insert(boundary(text), repeat(random.nextBool() ? "<a>" : "<a x='1'>", depth)
                                            + (closed ? repeat("</a>", depth) : std::string()));
            break;
        }
        case 5: // invalid UTF-8, often at the very end
        {
            const std::string bad =
                pick<std::string>({std::string("\xF4\x00", 2), "\xF4", "\xC0\x80", "\xED\xA0\x80", "\xFF", "\x80",
                                   "\xE2\x82", "\xF5\x80\x80\x80", "\xF0\x9F\x98", std::string(1, '\0')});
            text.insert(random.nextBool() ? text.size() : position(text), bad);
            break;
        }
        case 6: // markup and references that parsers read in different ways
            text.insert(random.nextBool() ? boundary(text) : position(text),
                        pick<std::string>({"&e;",
                                           "&#xD800;",
                                           "&#0;",
                                           "&#99999999999999;",
                                           "&#x41",
                                           "&amp",
                                           "&",
                                           "<!DOCTYPE r [<!ENTITY e \"<a><a><a>\">]>",
                                           "<![CDATA[",
                                           "]]>",
                                           "<!--",
                                           "-->",
                                           "<?",
                                           "?>",
                                           "\"",
                                           "'",
                                           "/>",
                                           "</",
                                           "<",
                                           ">",
                                           "=",
                                           "<a x=\"/>\">",
                                           "&<a><a>;",
                                           "&Quot;",
                                           "&AMP;",
                                           "&#X41;",
                                           "&#1;",
                                           "\x01",
                                           "\x1f",
                                           "\x0c",
                                           "\xEF\xBF\xBF",
                                           "<?XML x?>"}));
            break;
        default: // a value of the wrong type in place of an attribute's value (often a parameter's)
        {
            const std::size_t from = position(text);
            const std::size_t parameter = text.find(" _", from);
            const std::size_t equals =
                text.find("=\"", random.nextBool() && parameter != std::string::npos ? parameter : from);
            const std::size_t open = equals == std::string::npos ? equals : equals + 1;
            const std::size_t end = open == std::string::npos ? open : text.find('"', open + 1);
            if (end == std::string::npos)
                break;
            text.replace(open + 1, end - open - 1,
                         pick<std::string>({"nan",
                                            "inf",
                                            "-inf",
                                            "1e999",
                                            "-1e999",
                                            "abc",
                                            "",
                                            "0x10",
                                            "-0",
                                            "99999999999999999999999",
                                            "{&quot;0&quot;:1}",
                                            repeat("[", 5000),
                                            repeat("[", 3000) + repeat("]", 3000),
                                            "[[[1,7],99999]]",
                                            "[[[1,7],-5]]",
                                            "[[[1e99,7],5]]",
                                            "[[[-1,-1],0],[[2,60],23]]",
                                            "{&quot;0&quot;:true,&quot;1&quot;:&quot;x&quot;}",
                                            "&quot;text&quot;",
                                            "null",
                                            "[1,2,3]",
                                            "{}",
                                            "[]",
                                            "[[[1,7],5],&quot;x&quot;]",
                                            "{&quot;a&quot;:[[1,7],5]}",
                                            "1e",
                                            "1,5",
                                            "  5",
                                            "5 ",
                                            "0x1",
                                            "+1",
                                            ".5",
                                            "1E5",
                                            "\x01"
                                            "0.5",
                                            "0.5\x7f",
                                            "&#49;",
                                            "1e-999",
                                            "1e+06",
                                            "1.5",
                                            "0.25",
                                            "0.0",
                                            "1.0",
                                            "0.3333333432674408",
                                            "1e-7",
                                            "-0.0"}));
            break;
        }
        }
    }

    Bytes generatedTree()
    {
        juce::ValueTree root("JUCEPrivateData");
        root.setProperty("Bypass", random.nextBool(), nullptr);
        juce::ValueTree at = root;
        for (int depth = random.nextInt(16); depth > 0; --depth)
        {
            juce::ValueTree child("Child");
            if (random.nextBool())
                child.setProperty("array", juce::Array<juce::var>{1, juce::Array<juce::var>{2.5, "x"}}, nullptr);
            at.appendChild(child, nullptr);
            at = child;
        }
        juce::MemoryOutputStream out;
        root.writeToStream(out);
        const auto* p = static_cast<const std::uint8_t*>(out.getData());
        return {p, p + out.getDataSize()};
    }

    juce::Random random;
};
} // namespace StateMutations

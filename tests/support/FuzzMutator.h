// Seeded mutation for the fuzz tests of the parsers that read outside input (preset files,
// preferences files, the preset URL, the drawing description). Each case starts from a real input
// and applies one to three mutations, chosen from the shapes that have broken such parsers: deep
// nesting, bad UTF-8, huge numbers and lengths, truncation and wrong JSON types, beside plain byte
// flips, cuts and splices. Deterministic for a given seed, so a failing case can be replayed from
// the case number a test prints.
#pragma once

#include "platform/boundedread/TNWBoundedRead.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tnwtest::fuzz
{
class Mutator
{
public:
    explicit Mutator(std::uint32_t seed) : rng(seed) {}

    /// One to three mutations of `text`. `json` adds the mutations that parse and rewrite a JSON
    /// text (a node of another type), for seeds that are JSON.
    std::string mutate(std::string text, bool json)
    {
        const int count = 1 + below(3);
        for (int i = 0; i < count; ++i)
            text = mutateOnce(std::move(text), json);
        return text;
    }

    /// An integer in [0, n).
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::mt19937& engine() { return rng; }

private:
    std::string mutateOnce(std::string text, bool json)
    {
        switch (below(json ? 11 : 10))
        {
        case 0:
            return truncate(std::move(text));
        case 1:
            return flipBytes(std::move(text));
        case 2:
            return insertBadUtf8(std::move(text));
        case 3:
            return insertNesting(std::move(text));
        case 4:
            return hugeNumber(std::move(text));
        case 5:
            return longString(std::move(text));
        case 6:
            return cut(std::move(text));
        case 7:
            return splice(std::move(text));
        case 8:
            return insertSyntax(std::move(text));
        case 9:
            return repeatTail(std::move(text));
        default:
            return wrongType(std::move(text));
        }
    }

    std::size_t position(const std::string& text)
    {
        return text.empty() ? 0 : std::size_t(below(int(text.size()) + 1));
    }

    /// Somewhere inside a string when the text has one (after a quote), else anywhere.
    std::size_t insideString(const std::string& text)
    {
        const std::size_t at = position(text);
        const std::size_t quote = text.find('"', at);
        return quote == std::string::npos ? at : quote + 1;
    }

    std::string truncate(std::string text)
    {
        text.resize(position(text));
        return text;
    }

    std::string flipBytes(std::string text)
    {
        if (text.empty())
            return text;
        for (int n = 1 + below(4); n > 0; --n)
            text[std::size_t(below(int(text.size())))] = char(below(256));
        return text;
    }

    std::string insertBadUtf8(std::string text)
    {
        static const char* const sequences[] = {
            "\xff",
            "\xfe\xfe",
            "\xc0\x80",         // never valid; an overlong NUL
            "\xed\xa0\x80",     // a UTF-16 surrogate
            "\xf4\x90\x80\x80", // beyond U+10FFFF
            "\x80",
            "\xbf\xbf", // continuation bytes alone
            "\xe2\x82",
            "\xf0\x9f\x98",
            "\xf4" // cut short
        };
        // Or a lead byte followed by a zero byte, as at the end of a damaged state.
        const std::string bytes = below(11) == 10 ? std::string("\xf4\x00", 2) : std::string(sequences[below(10)]);
        text.insert(below(2) == 0 ? insideString(text) : position(text), bytes);
        return text;
    }

    std::string insertNesting(std::string text)
    {
        static const unsigned depths[] = {65, 200, 5000, 100000};
        const unsigned depth = depths[below(4)];
        const bool objects = below(2) == 0;
        std::string open, close;
        for (unsigned i = 0; i < depth; ++i)
        {
            open += objects ? "{\"k\":" : "[";
            close += objects ? '}' : ']';
        }
        // Closed (valid JSON where a value may stand) or left open.
        text.insert(position(text), below(2) == 0 ? open + "0" + close : open);
        return text;
    }

    std::string hugeNumber(std::string text)
    {
        static const char* const numbers[] = {"1e999999",
                                              "-1e309",
                                              "1e-400",
                                              "99999999999999999999999999",
                                              "-9223372036854775809",
                                              "18446744073709551616",
                                              "4294967296",
                                              "2147483648",
                                              "-2147483649",
                                              "0x1p99999",
                                              "NaN",
                                              "-inf",
                                              "1.7976931348623157e308",
                                              "4.9e-324",
                                              "-0",
                                              "1e38",
                                              "3.4028236e38"};
        std::string number = numbers[below(int(std::size(numbers)))];
        if (below(6) == 0)
            number = "1" + std::string(std::size_t(300 + below(5000)), '0');
        // Replaces a run of digits when there is one near, else goes in anywhere.
        std::size_t at = text.find_first_of("0123456789", position(text));
        if (at == std::string::npos)
        {
            text.insert(position(text), number);
            return text;
        }
        std::size_t end = text.find_first_not_of("0123456789.eE+-", at);
        if (end == std::string::npos)
            end = text.size();
        text.replace(at, end - at, number);
        return text;
    }

    std::string longString(std::string text)
    {
        static const std::size_t lengths[] = {300, 9000, 70000, 1 << 20};
        text.insert(insideString(text), std::string(lengths[below(4)], char('a' + below(26))));
        return text;
    }

    std::string cut(std::string text)
    {
        const std::size_t from = position(text);
        text.erase(from, std::size_t(below(int(text.size() - from) + 1)));
        return text;
    }

    std::string splice(std::string text)
    {
        const std::size_t from = position(text);
        const std::string piece = text.substr(from, std::size_t(below(int(text.size() - from) + 1)));
        text.insert(position(text), piece);
        return text;
    }

    std::string insertSyntax(std::string text)
    {
        static const char* const pieces[] = {"{",   "}",       "[",       "]",    "\"",   ":",  ",",  "\\",
                                             "\\u", "\\ud800", "\\u0000", "null", "true", "/*", "//", "\n",
                                             "\r",  "\t",      "%",       "&",    "=",    "?",  "#"};
        text.insert(position(text), pieces[below(int(std::size(pieces)))]);
        return text;
    }

    std::string repeatTail(std::string text)
    {
        // The last part many times over: long arrays, many members of one name.
        const std::size_t from = position(text);
        const std::string tail = text.substr(from, std::min<std::size_t>(text.size() - from, 200));
        for (int n = 2 + below(200); n > 0; --n)
            text += tail;
        return text;
    }

    std::string wrongType(std::string text)
    {
        // Printing a value recurses once per level: a text nested this deep is left to the others.
        if (!tnw::platform::jsonNestingWithin(text, 1000))
            return flipBytes(std::move(text));
        nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        if (document.is_discarded())
            return flipBytes(std::move(text));
        // Every node, then one of them given a value of another kind.
        std::vector<nlohmann::json*> nodes{&document};
        for (std::size_t i = 0; i < nodes.size() && nodes.size() < 200000; ++i)
            if (nodes[i]->is_structured())
                for (auto& child : *nodes[i])
                    nodes.push_back(&child);
        nlohmann::json& target = *nodes[std::size_t(below(int(nodes.size())))];
        static const char* const replacements[] = {
            "null", "true",   "false",       "0",        "-1",
            "1.5",  "1e300",  "\"\"",        "\"text\"", "[]",
            "{}",   "[null]", "{\"\":null}", "[[1,2]]",  "\"00000000-0000-0000-0000-000000000000\""};
        nlohmann::json replacement = nlohmann::json::parse(replacements[below(int(std::size(replacements)))]);
        if (replacement.type() == target.type() && target.is_structured())
            replacement = nullptr;
        target = std::move(replacement);
        return document.dump(below(2) == 0 ? -1 : 4);
    }

    std::mt19937 rng;
};
} // namespace tnwtest::fuzz

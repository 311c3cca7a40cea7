// SkString: the drawing layer's owned UTF-8 string (family names, feature tags, ellipsis texts).
#pragma once

#include <cstring>
#include <string>

// Wraps a std::string so that a null char pointer becomes an empty string, which std::string
// itself does not accept. Comparisons are bytewise, with no Unicode normalisation or case folding.
class SkString
{
public:
    SkString() = default;
    SkString(const char* text) : s(text != nullptr ? text : "") {}
    // Zero bytes inside the length are kept and counted by size(), though readers of c_str() stop
    // at the first.
    SkString(const char* text, size_t length) : s(text != nullptr ? std::string(text, length) : std::string()) {}
    explicit SkString(std::string text) : s(std::move(text)) {}

    const char* c_str() const { return s.c_str(); }
    const char* data() const { return s.data(); }
    size_t size() const { return s.size(); }
    bool isEmpty() const { return s.empty(); }
    bool equals(const SkString& o) const { return s == o.s; }
    // Null equals nothing, not even an empty string.
    bool equals(const char* text) const { return text != nullptr && s == text; }
    bool operator==(const SkString& o) const { return s == o.s; }
    bool operator<(const SkString& o) const { return s < o.s; }
    const std::string& str() const { return s; }

private:
    std::string s;
};

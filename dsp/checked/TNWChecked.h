// TNWChecked<T>: a value that may be empty. Reading an empty one throws instead of handing out a
// value nobody set, so a missing host position, preset value or layout value surfaces at the read.
//
// Threads: a plain value type with no locking; each holder owns its copy.
#pragma once

#include <stdexcept>
#include <utility>

template <typename T>
class TNWChecked
{
public:
    /// Empty.
    constexpr TNWChecked() = default;
    /// Holds `v`; valid.
    constexpr TNWChecked(const T& v) : value(v), valid(true) {}
    constexpr TNWChecked(T&& v) : value(std::move(v)), valid(true) {}

    /// Holds `v` from now on; valid.
    constexpr TNWChecked& operator=(const T& v)
    {
        value = v;
        valid = true;
        return *this;
    }
    constexpr TNWChecked& operator=(T&& v)
    {
        value = std::move(v);
        valid = true;
        return *this;
    }

    /// True when a value was set.
    constexpr bool isValid() const noexcept { return valid; }

    /// The value; throws std::runtime_error "TNWChecked: value not valid" when empty (the holder is
    /// left unchanged).
    constexpr const T& get() const
    {
        if (!valid)
            throw std::runtime_error("TNWChecked: value not valid");
        return value;
    }

private:
    // Declared as the value followed by its one-byte validity flag.
    T value{};
    bool valid = false;
};

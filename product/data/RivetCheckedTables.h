// Read-only tables whose keyed look-up tests the key and reports a miss with a fixed message,
// the same on every standard library: "array::at" for an index beyond a fixed-size table,
// "map::at:  key not found" (two blanks) for a key missing from a map.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <utility>

/// Looks `key` up in `map`; throws std::out_of_range "map::at:  key not found" when it is missing.
template <typename Map, typename Key>
const typename Map::mapped_type& checkedMapAt(const Map& map, const Key& key)
{
    const auto it = map.find(key);
    if (it == map.end())
        throw std::out_of_range("map::at:  key not found");
    return it->second;
}

/// A constant std::map whose at() throws std::out_of_range "map::at:  key not found".
template <typename Key, typename Value>
class RivetCheckedMap
{
public:
    using map_type = std::map<Key, Value>;
    using key_type = Key;
    using mapped_type = Value;
    using const_iterator = typename map_type::const_iterator;

    explicit RivetCheckedMap(map_type entries) : entries_(std::move(entries)) {}

    /// The value under `key`; throws std::out_of_range "map::at:  key not found" when missing.
    const Value& at(const Key& key) const { return checkedMapAt(entries_, key); }
    const_iterator find(const Key& key) const { return entries_.find(key); }
    bool contains(const Key& key) const { return entries_.find(key) != entries_.end(); }
    std::size_t size() const noexcept { return entries_.size(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    /// The underlying map, for readers that need the standard container itself.
    const map_type& entries() const noexcept { return entries_; }

private:
    map_type entries_;
};

/// A constant fixed-size table whose at() throws std::out_of_range "array::at" for an index
/// outside 0 to N - 1.
template <typename T, std::size_t N>
class RivetCheckedArray
{
public:
    using value_type = T;
    using const_iterator = typename std::array<T, N>::const_iterator;

    explicit RivetCheckedArray(std::array<T, N> records) : records_(std::move(records)) {}

    /// Record `index`; throws std::out_of_range "array::at" when index is negative or above N - 1.
    const T& at(long long index) const
    {
        if (index < 0 || static_cast<unsigned long long>(index) >= N)
            throw std::out_of_range("array::at");
        return records_[static_cast<std::size_t>(index)];
    }
    static constexpr std::size_t size() noexcept { return N; }
    const_iterator begin() const noexcept { return records_.begin(); }
    const_iterator end() const noexcept { return records_.end(); }
    const std::array<T, N>& records() const noexcept { return records_; }

private:
    std::array<T, N> records_;
};

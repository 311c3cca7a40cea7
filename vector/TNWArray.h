// TNWArray<T>: owning array whose storage is aligned for the active instruction-set class, so
// that kernels on whole arrays take their aligned path. Instantiated for float, double, int,
// unsigned int, short and char.
//
// Threads: no internal locking; one writer at a time. Allocating members read the active object
// and must not run while it is being replaced.
#pragma once

#include <cstddef>
#include <utility>

template <typename T>
class TNWArray
{
public:
    /// Empty array.
    TNWArray() noexcept = default;
    /// n elements; all bytes zero when `zero` is true, else uninitialised. n = 0 gives an empty array.
    TNWArray(unsigned int n, bool zero);
    /// n elements set to `value`. n = 0 gives an empty array.
    TNWArray(unsigned int n, T const& value);
    TNWArray(TNWArray const& other);
    TNWArray(TNWArray&& other) noexcept
        : count(std::exchange(other.count, 0u)),
          storage(std::exchange(other.storage, nullptr))
    {
    }
    /// Equal sizes copy into the existing block; different sizes reallocate.
    TNWArray& operator=(TNWArray const& other);
    TNWArray& operator=(TNWArray&& other) noexcept
    {
        if (this != &other)
        {
            freeArray();
            count = std::exchange(other.count, 0u);
            storage = std::exchange(other.storage, nullptr);
        }
        return *this;
    }
    ~TNWArray();

    /// Drops the contents and allocates n uninitialised elements; returns 0, or 1 for n = 0 (empty).
    int allocateArray(unsigned int n);
    /// Releases the storage; the array becomes empty.
    void freeArray() noexcept;
    /// Sets every byte to zero.
    void clear();
    /// Sets every element to value.
    void fill(T value);

    T& operator[](unsigned long i) { return storage[i]; }
    T const& operator[](unsigned long i) const { return storage[i]; }
    /// Checked access; throws std::out_of_range("TNWArray::at() : index is out of range").
    T& at(unsigned long i);
    T const& at(unsigned long i) const;

    operator T*() & { return storage; }
    operator T const*() const& { return storage; }
    T* data() { return storage; }
    T const* data() const { return storage; }
    unsigned int size() const { return count; }
    bool empty() const { return count == 0; }
    T const* begin() const { return storage; }
    T const* end() const { return storage + count; }
    T front() const { return storage[0]; }
    T back() const { return storage[count - 1]; }

private:
    /// Allocates n elements (n > 0) at the active alignment; throws std::bad_alloc.
    static T* allocate(unsigned int n);

    unsigned int count = 0;
    T* storage = nullptr;
};

extern template class TNWArray<float>;
extern template class TNWArray<double>;
extern template class TNWArray<int>;
extern template class TNWArray<unsigned int>;
extern template class TNWArray<short>;
extern template class TNWArray<char>;

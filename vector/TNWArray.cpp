/*
 * Owns heap blocks whose alignment comes from the active SIMD object at the moment of allocation;
 * a block keeps that alignment if the object is later replaced. Storage is null exactly when count
 * is 0, and the methods test count before touching memory. Storage is assigned before count, so a
 * throwing allocation leaves an empty array rather than a size without a block.
 */
#include "vector/TNWArray.h"

#include "platform/maths/TNWPlatformVector.h"

#include "vector/TNWDispatch.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace
{
void fillElements(float* p, unsigned n, float v) { vTNW_activeSIMD->vFill(p, v, n); }
void fillElements(double* p, unsigned n, double v) { vTNW_activeSIMD->vFill(p, v, n); }
void fillElements(char* p, unsigned n, char v) { std::memset(p, v, n); }
void fillElements(int* p, unsigned n, int v) { tnw::platform::fillInt(&v, p, 1, n); }
// Takes the types without an overload above, here unsigned int and short; for an exact match the
// compiler prefers the non-template versions.
template <typename T>
void fillElements(T* p, unsigned n, T v)
{
    for (unsigned i = 0; i < n; ++i)
        p[i] = v;
}
} // namespace

template <typename T>
T* TNWArray<T>::allocate(unsigned int n)
{
    void* p = nullptr;
    std::size_t alignment = vTNW_activeSIMD->getAlignment();
    // posix_memalign reports failure by its return value, and its blocks are released with
    // std::free.
    if (posix_memalign(&p, alignment, static_cast<std::size_t>(n) * sizeof(T)) != 0)
        throw std::bad_alloc();
    return static_cast<T*>(p);
}

template <typename T>
TNWArray<T>::TNWArray(unsigned int n, bool zero)
{
    if (n == 0)
        return;
    storage = allocate(n);
    count = n;
    if (zero)
        std::memset(storage, 0, static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
TNWArray<T>::TNWArray(unsigned int n, T const& value)
{
    if (n == 0)
        return;
    storage = allocate(n);
    count = n;
    fillElements(storage, n, value);
}

template <typename T>
TNWArray<T>::TNWArray(TNWArray const& other)
{
    if (other.count == 0)
        return;
    storage = allocate(other.count);
    count = other.count;
    std::memcpy(storage, other.storage, static_cast<std::size_t>(count) * sizeof(T));
}

template <typename T>
TNWArray<T>& TNWArray<T>::operator=(TNWArray const& other)
{
    if (this == &other)
        return *this;
    if (count == other.count)
    {
        if (count != 0)
            std::memcpy(storage, other.storage, static_cast<std::size_t>(count) * sizeof(T));
        return *this;
    }
    // The old block goes before the new one is requested, so if allocate throws, the previous
    // contents are lost and the array is empty.
    freeArray();
    if (other.count != 0)
    {
        storage = allocate(other.count);
        count = other.count;
        std::memcpy(storage, other.storage, static_cast<std::size_t>(count) * sizeof(T));
    }
    return *this;
}

template <typename T>
TNWArray<T>::~TNWArray()
{
    std::free(storage);
}

template <typename T>
int TNWArray<T>::allocateArray(unsigned int n)
{
    // Runs even when n equals the current count, so earlier pointers into the array become
    // invalid.
    freeArray();
    if (n == 0)
        return 1;
    storage = allocate(n);
    count = n;
    return 0;
}

template <typename T>
void TNWArray<T>::freeArray() noexcept
{
    // std::free ignores null, so repeated calls and later destruction are harmless.
    std::free(storage);
    storage = nullptr;
    count = 0;
}

template <typename T>
void TNWArray<T>::clear()
{
    if (count != 0)
        std::memset(storage, 0, static_cast<std::size_t>(count) * sizeof(T));
}

template <typename T>
void TNWArray<T>::fill(T value)
{
    if (count != 0)
        fillElements(storage, count, value);
}

template <typename T>
T& TNWArray<T>::at(unsigned long i)
{
    // A negative argument converts to a huge unsigned value, so at(-1) throws too.
    if (i >= count)
        throw std::out_of_range("TNWArray::at() : index is out of range");
    return storage[i];
}

template <typename T>
T const& TNWArray<T>::at(unsigned long i) const
{
    if (i >= count)
        throw std::out_of_range("TNWArray::at() : index is out of range");
    return storage[i];
}

// The member bodies are visible only here, so another element type needs its own line here to
// link.
template class TNWArray<float>;
template class TNWArray<double>;
template class TNWArray<int>;
template class TNWArray<unsigned int>;
template class TNWArray<short>;
template class TNWArray<char>;

// Reference counting of the drawing layer: SkRefCnt (an intrusive, thread-safe count), the smart
// pointer sk_sp<T> over it, and SkData, an immutable block of bytes.
//
// Threads: ref and unref may run on any thread at once; the object itself is not locked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

/// Base of every shared drawing object. Starts with one reference, owned by whoever made it.
class SkRefCnt
{
public:
    SkRefCnt() noexcept = default;
    SkRefCnt(const SkRefCnt&) = delete;
    SkRefCnt& operator=(const SkRefCnt&) = delete;
    virtual ~SkRefCnt() = default;

    /// True when the caller holds the only reference.
    bool unique() const noexcept { return count.load(std::memory_order_acquire) == 1; }
    void ref() const noexcept { count.fetch_add(1, std::memory_order_relaxed); }
    /// Drops a reference; the last one deletes the object.
    void unref() const noexcept
    {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    mutable std::atomic<int32_t> count{1};
};

/// Holds one reference to a T (or nothing). Adopts the reference it is constructed with.
template <typename T>
class sk_sp
{
public:
    using element_type = T;

    constexpr sk_sp() noexcept = default;
    constexpr sk_sp(std::nullptr_t) noexcept {}
    /// Adopts the caller's reference.
    explicit sk_sp(T* p) noexcept : ptr(p) {}
    sk_sp(const sk_sp& other) noexcept : ptr(other.ptr) { refIfSet(ptr); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sk_sp(const sk_sp<U>& other) noexcept : ptr(other.get())
    {
        refIfSet(ptr);
    }
    sk_sp(sk_sp&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sk_sp(sk_sp<U>&& other) noexcept : ptr(other.release())
    {
    }
    ~sk_sp() { unrefIfSet(ptr); }

    sk_sp& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    sk_sp& operator=(const sk_sp& other) noexcept
    {
        if (this != &other)
            reset(sk_sp(other).release());
        return *this;
    }
    sk_sp& operator=(sk_sp&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T* get() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }

    /// Adopts p (may be null) and drops the reference held so far.
    void reset(T* p = nullptr) noexcept { unrefIfSet(std::exchange(ptr, p)); }
    /// Hands the reference to the caller; the pointer becomes empty.
    [[nodiscard]] T* release() noexcept { return std::exchange(ptr, nullptr); }
    void swap(sk_sp& other) noexcept { std::swap(ptr, other.ptr); }

    friend bool operator==(const sk_sp& a, const sk_sp& b) noexcept { return a.ptr == b.ptr; }
    friend bool operator==(const sk_sp& a, std::nullptr_t) noexcept { return a.ptr == nullptr; }

private:
    static void refIfSet(T* p) noexcept
    {
        if (p != nullptr)
            p->ref();
    }
    static void unrefIfSet(T* p) noexcept
    {
        if (p != nullptr)
            p->unref();
    }

    T* ptr = nullptr;
};

/// Adds a reference to p (may be null) and returns it held.
template <typename T>
sk_sp<T> sk_ref_sp(T* p) noexcept
{
    if (p != nullptr)
        p->ref();
    return sk_sp<T>(p);
}

template <typename T, typename... Args>
sk_sp<T> sk_make_sp(Args&&... args)
{
    return sk_sp<T>(new T(std::forward<Args>(args)...));
}

/// An immutable block of bytes.
class SkData final : public SkRefCnt
{
public:
    /// A copy of `size` bytes at `data` (null data with size 0 gives an empty block).
    static sk_sp<SkData> MakeWithCopy(const void* data, size_t size);
    static sk_sp<SkData> MakeEmpty() { return MakeWithCopy(nullptr, 0); }

    ~SkData() override;
    size_t size() const noexcept { return length; }
    bool isEmpty() const noexcept { return length == 0; }
    const void* data() const noexcept { return bytesPtr; }
    const uint8_t* bytes() const noexcept { return bytesPtr; }

private:
    SkData(const void* src, size_t size);
    uint8_t* bytesPtr = nullptr;
    size_t length = 0;
};

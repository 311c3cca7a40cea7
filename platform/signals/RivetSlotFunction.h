#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace RivetSignals::Lib
{

template <typename Sig>
class SlotFunction;

/** The type-erased callable held by a slot node.

    A slot is called on every emission and built once per connect, so the callable keeps the usual binding
    (a member-function pointer, the receiver pointer and any placeholders: 24 bytes with g++) inside the
    node and allocates only for bindings that carry further bound values. It is neither copied nor moved:
    it is built in place in its node and destroyed there.

    Thread contract: none of its own; the signal's rules apply. */
template <typename... Args>
class SlotFunction<void(Args...)>
{
public:
    /** Bytes of a binding kept inline: a member-function pointer and one object pointer. */
    static constexpr std::size_t inlineSize = sizeof(void(SlotFunction::*)()) + sizeof(void*);

    /** Makes an empty callable (the sentinel's). */
    SlotFunction() noexcept = default;

    /** Takes the binding; allocates only when the binding does not fit the inline storage. */
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SlotFunction>>>
    explicit SlotFunction(F&& binding)
    {
        using Binding = std::decay_t<F>;
        if constexpr (fitsInline<Binding>())
        {
            ::new (static_cast<void*>(storage)) Binding(std::forward<F>(binding));
            ops = &inlineOps<Binding>;
        }
        else
        {
            *reinterpret_cast<Binding**>(storage) = new Binding(std::forward<F>(binding));
            ops = &heapOps<Binding>;
        }
    }

    SlotFunction(const SlotFunction&) = delete;
    SlotFunction& operator=(const SlotFunction&) = delete;

    ~SlotFunction() { reset(); }

    /** True when the callable holds a binding. */
    explicit operator bool() const noexcept { return ops != nullptr; }

    /** Calls the binding. Arguments declared by value arrive here as this call's own copies, so whatever
        the binding does to them stays with this call. */
    void operator()(Args... args) const { ops->invoke(storage, std::forward<Args>(args)...); }

    /** Destroys the binding; the callable is empty before the binding's destructor runs, so code that the
        destructor reaches sees an empty slot. */
    void reset() noexcept
    {
        if (const Ops* current = ops)
        {
            ops = nullptr;
            current->destroy(storage);
        }
    }

private:
    struct Ops
    {
        void (*invoke)(void* storage, Args&&... args);
        void (*destroy)(void* storage) noexcept;
    };

    template <typename Binding>
    static constexpr bool fitsInline()
    {
        return sizeof(Binding) <= inlineSize && alignof(Binding) <= alignof(void*);
    }

    template <typename Binding>
    static constexpr Ops inlineOps{
        [](void* s, Args&&... args) { (*static_cast<Binding*>(s))(std::forward<Args>(args)...); },
        [](void* s) noexcept { static_cast<Binding*>(s)->~Binding(); }};

    template <typename Binding>
    static constexpr Ops heapOps{
        [](void* s, Args&&... args) { (**static_cast<Binding**>(s))(std::forward<Args>(args)...); },
        [](void* s) noexcept { delete *static_cast<Binding**>(s); }};

    // Mutable: calling a binding is not a change of the slot, but the binding's call operator may be non-const.
    alignas(void*) mutable unsigned char storage[inlineSize]{};
    const Ops* ops = nullptr;
};

} // namespace RivetSignals::Lib

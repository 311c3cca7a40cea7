#pragma once

/*  Typed signals with trackable receivers.

    An object that announces something owns a RivetSignals::Signal member; a receiver derives from
    RivetSignals::Trackable and connects one of its member functions. Emitting calls every connected slot in
    connection order. Destroying either side ends the connection: the signal owns its connections, the
    receiver only watches them.

    Thread contract: no locks and no thread of its own. Connecting, emitting and destroying a signal, its
    connections and its receivers must not overlap in time; slots run on the emitting thread.

    Anything a slot may do while an emission runs is safe: it may end its own connection or any other (also
    by destroying its receiver, which ends all of that receiver's connections), connect new slots, emit the
    signal again, or destroy the emitting signal. A node whose connection ends while an emission walks its
    ring is only marked; the walk skips it, and the outermost walk unlinks and frees it on its way out. A
    signal destroyed during its own emission leaves its ring to that walk, which frees it when it returns. */

#include "platform/signals/RivetSlotFunction.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

/** Stands for the N-th emitted argument (counting from 1) in a slot's binding. */
template <int N>
struct ArgPlaceholder
{
};

template <int N>
struct std::is_placeholder<ArgPlaceholder<N>> : std::integral_constant<int, N>
{
};

namespace RivetSignals
{

class Trackable;

template <typename Sig, typename Collector>
class Signal;

namespace Lib
{

/** The collector of a signal whose slots return nothing: every slot runs. */
template <typename Result>
struct CollectorDefault;

template <>
struct CollectorDefault<void>
{
};

/** Calls one slot on behalf of the collector and answers whether the emission goes on. */
template <typename Collector, typename Sig>
struct CollectorInvocation;

template <typename... Args>
struct CollectorInvocation<CollectorDefault<void>, void(Args...)>
{
    /** Static on purpose: the emission calls it after a slot may have destroyed the signal. */
    template <typename Function>
    static bool invoke(const Function& function, Args&... args)
    {
        function(args...);
        return true;
    }
};

/** How many parameters a slot method takes. */
template <typename Method>
struct MethodTraits;

template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...)>
{
    static constexpr std::size_t arity = sizeof...(P);
};

template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...) const> : MethodTraits<void (C::*)(P...)>
{
};

template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...) noexcept> : MethodTraits<void (C::*)(P...)>
{
};

template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...) const noexcept> : MethodTraits<void (C::*)(P...)>
{
};

template <typename Sig>
struct SignatureTraits;

template <typename... Args>
struct SignatureTraits<void(Args...)>
{
    static constexpr std::size_t arity = sizeof...(Args);
};

/** One end of a connection, as a receiver sees it. */
class ConnectionBase
{
public:
    virtual ~ConnectionBase() = default;

    /** Ends the connection; harmless when it has already ended. Never throws. */
    virtual void disconnect() noexcept = 0;

protected:
    ConnectionBase() noexcept = default;
    ConnectionBase(const ConnectionBase&) = delete;
    ConnectionBase& operator=(const ConnectionBase&) = delete;
};

template <typename Sig, typename Collector>
class Connection;

template <typename Sig, typename Collector>
class ProtoSignal;

/** The emitting part of a signal: the ring of slot nodes, closed by a sentinel. */
template <typename Collector, typename... Args>
class ProtoSignal<void(Args...), Collector> : private CollectorInvocation<Collector, void(Args...)>
{
public:
    /** A node of the ring: a doubly linked circular list closed by the sentinel, in connection order. */
    struct SlotRingNode
    {
        /** Makes a sentinel: empty callable, two references, linked to itself. */
        SlotRingNode() noexcept : next(this), prev(this), refCount(2) {}

        /** Makes a slot node holding the binding, with one reference (the ring's). */
        template <typename Binding>
        explicit SlotRingNode(Binding&& binding) : function(std::forward<Binding>(binding)),
                                                   refCount(1)
        {
        }

        SlotRingNode* next = nullptr;
        SlotRingNode* prev = nullptr;
        SlotFunction<void(Args...)> function;
        std::int32_t refCount = 0;

        /** Set when the node's connection ends; a node that ends while a walk is on stays linked, with
            its callable, until the outermost walk is over, and no walk calls it again. */
        bool disconnected = false;

        // Kept on the sentinel only: the ring's own state, which must outlive a signal destroyed while
        // one of its emissions is still on the stack.
        std::int32_t walkers = 0;  // emissions currently walking this ring
        bool sweepPending = false; // nodes were marked during a walk and wait to be freed
        bool orphaned = false;     // the signal is gone; the last walker frees the ring
    };

    ProtoSignal() noexcept = default;
    ProtoSignal(const ProtoSignal&) = delete;
    ProtoSignal& operator=(const ProtoSignal&) = delete;

    ~ProtoSignal()
    {
        if (ring == nullptr)
            return;
        if (ring->walkers > 0)
            ring->orphaned = true; // an emission of this signal is still running: it frees the ring
        else
            destroyRing(ring);
        ring = nullptr;
    }

    /** Calls every connected slot in connection order with the arguments. Arguments declared by value are
        copied for each slot; reference arguments reach every slot as the same object. A slot connected
        meanwhile runs in this emission, a slot whose connection ended before the walk reached it does not.
        An exception from a slot leaves through here, and the later slots are not called. Allocates nothing
        beyond the per-slot copies of by-value arguments; without any connection ever made it is one test. */
    void emit(Args... args)
    {
        SlotRingNode* const sentinel = ring;
        if (sentinel == nullptr)
            return;

        // From the first call on, `this` may be gone: only the ring is used, and it stays whole until
        // the outermost walk over it has finished.
        const WalkScope walk{sentinel};
        for (SlotRingNode* node = sentinel->next; node != sentinel; node = node->next)
            if (!node->disconnected && node->function)
                if (!Invocation::invoke(node->function, args...))
                    break;
    }

protected:
    /** Links a new slot node at the end of the ring, creating the sentinel on the first connect. */
    template <typename Binding>
    SlotRingNode* linkSlot(Binding&& binding)
    {
        if (ring == nullptr)
            ring = new SlotRingNode();
        auto* const node = new SlotRingNode(std::forward<Binding>(binding));
        node->prev = ring->prev;
        node->next = ring;
        ring->prev->next = node;
        ring->prev = node;
        return node;
    }

private:
    using Invocation = CollectorInvocation<Collector, void(Args...)>;

    friend class Connection<void(Args...), Collector>;

    struct WalkScope
    {
        explicit WalkScope(SlotRingNode* s) noexcept : sentinel(s) { ++sentinel->walkers; }
        ~WalkScope() { endWalk(sentinel); }
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;
        SlotRingNode* const sentinel;
    };

    /** Takes the node out of the ring; the node keeps its own links. */
    static void unlink(SlotRingNode* node) noexcept
    {
        if (node->next != nullptr)
            node->next->prev = node->prev;
        if (node->prev != nullptr)
            node->prev->next = node->next;
    }

    static void release(SlotRingNode* node) noexcept
    {
        if (--node->refCount == 0)
            delete node;
    }

    static void freeSlot(SlotRingNode* node) noexcept
    {
        node->function.reset();
        unlink(node);
        release(node);
    }

    /** Ends the slot of `node` if the node is in the ring of `sentinel`; never touches a node it does not
        find there. */
    static void disconnectNode(SlotRingNode* sentinel, SlotRingNode* node) noexcept
    {
        if (sentinel == nullptr || sentinel->next == nullptr || sentinel->next == sentinel)
            return;
        for (SlotRingNode* n = sentinel->next; n != sentinel; n = n->next)
        {
            if (n != node)
                continue;
            if (node->disconnected)
                return;
            node->disconnected = true;
            if (sentinel->walkers > 0)
                sentinel->sweepPending = true; // a walk may stand on this node or on one before it
            else
                freeSlot(node);
            return;
        }
    }

    /** Leaves a walk; the last walker frees what was ended meanwhile, or the whole ring if its signal is
        gone. A binding's destructor that ends further connections is covered by the next pass. */
    static void endWalk(SlotRingNode* sentinel) noexcept
    {
        if (--sentinel->walkers > 0)
            return;
        while (!sentinel->orphaned && sentinel->sweepPending)
        {
            sentinel->sweepPending = false;
            ++sentinel->walkers;
            for (SlotRingNode* node = sentinel->next; node != sentinel;)
            {
                SlotRingNode* const following = node->next;
                if (node->disconnected)
                    freeSlot(node);
                node = following;
            }
            --sentinel->walkers;
        }
        if (sentinel->orphaned)
            destroyRing(sentinel);
    }

    static void destroyRing(SlotRingNode* sentinel) noexcept
    {
        while (sentinel->next != sentinel)
            freeSlot(sentinel->next);
        // The sentinel's two references, the signal's and the ring's own, go together.
        --sentinel->refCount;
        release(sentinel);
    }

    SlotRingNode* ring = nullptr;
};

/** A connection of one slot to one signal, owned by the signal and watched by the receiver. */
template <typename Collector, typename... Args>
class Connection<void(Args...), Collector> final : public ConnectionBase
{
public:
    using Proto = ProtoSignal<void(Args...), Collector>;
    using SlotRingNode = typename Proto::SlotRingNode;

    explicit Connection(Proto* owner) noexcept : signal(owner) {}

    ~Connection() override { disconnect(); }

    void disconnect() noexcept override
    {
        Proto* const owner = signal;
        if (owner == nullptr)
            return;
        signal = nullptr;
        Proto::disconnectNode(owner->ring, node);
    }

private:
    template <typename, typename>
    friend class RivetSignals::Signal;

    Proto* signal = nullptr;      // null once disconnected
    SlotRingNode* node = nullptr; // null until the node is linked
};

} // namespace Lib

/** Base of every receiver: its destruction ends all of its connections, on every signal. */
class Trackable
{
public:
    Trackable() noexcept = default;
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;

    virtual ~Trackable()
    {
        // By index: a connection's end may run code that looks at this receiver again.
        for (std::size_t i = 0; i < connections.size(); ++i)
            if (const std::shared_ptr<Lib::ConnectionBase> connection = connections[i].lock())
                connection->disconnect();
        connections.clear();
    }

private:
    template <typename, typename>
    friend class Signal;

    std::vector<std::weak_ptr<Lib::ConnectionBase>> connections; // in the order recorded
};

/** A typed signal. Thread contract: see the top of this file. */
template <typename Sig, typename Collector = Lib::CollectorDefault<void>>
class Signal : public Lib::ProtoSignal<Sig, Collector>
{
public:
    /** Makes a signal without ring or connections; allocates nothing. */
    Signal() noexcept = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    /** Ends every connection, newest first, then frees the ring (or leaves it to a running emission). */
    virtual ~Signal()
    {
        while (!connections.empty())
            connections.pop_back();
    }

    /** Connects `method` of `receiver`: the slot gets the first k emitted arguments, where k is the
        method's parameter count, each converted to the parameter's type; the rest are dropped. A virtual
        method runs the receiver's override. The connection lasts until the receiver or the signal is
        destroyed. */
    template <typename Method, typename Receiver>
    void connect(Method method, Receiver* receiver)
    {
        constexpr std::size_t k = Lib::MethodTraits<Method>::arity;
        static_assert(k <= Lib::SignatureTraits<Sig>::arity, "the slot takes more parameters than the signal passes");
        addConnection(receiver, bindLeading(method, receiver, std::make_index_sequence<k>{}));
    }

    /** Connects `method` of `receiver` with exactly the given arguments: fixed values (copied into the
        slot) and standard placeholders, which stand for emitted arguments. */
    template <typename Method, typename Receiver, typename Bound, typename... MoreBound>
    void connect(Method method, Receiver* receiver, Bound&& bound, MoreBound&&... moreBound)
    {
        addConnection(receiver,
                      std::bind(method, receiver, std::forward<Bound>(bound), std::forward<MoreBound>(moreBound)...));
    }

private:
    using Proto = Lib::ProtoSignal<Sig, Collector>;
    using ConnectionType = Lib::Connection<Sig, Collector>;

    template <typename Method, typename Receiver, std::size_t... I>
    static auto bindLeading(Method method, Receiver* receiver, std::index_sequence<I...>)
    {
        return std::bind(method, receiver, ArgPlaceholder<static_cast<int>(I) + 1>{}...);
    }

    /** Each step may fail with an allocation error; the connection made so far is then destroyed again,
        which takes its node out of the ring, so the signal keeps exactly the slots it had. */
    template <typename Receiver, typename Binding>
    void addConnection(Receiver* receiver, Binding&& binding)
    {
        static_assert(std::is_base_of_v<Trackable, Receiver>, "a receiver must derive from RivetSignals::Trackable");
        assert(receiver != nullptr);

        std::shared_ptr<ConnectionType> connection(new ConnectionType(this));
        connection->node = Proto::linkSlot(std::forward<Binding>(binding));
        static_cast<Trackable*>(receiver)->connections.push_back(connection);
        connections.push_back(std::move(connection));
    }

    std::vector<std::shared_ptr<ConnectionType>> connections; // in connection order
};

} // namespace RivetSignals

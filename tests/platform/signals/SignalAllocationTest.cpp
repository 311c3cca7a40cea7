// What emission and connect allocate, counted by the replaced global operator new
// (tests/support/CountingAllocator.cpp): emission allocates nothing beyond the per-slot copies of
// by-value arguments, also when slots end connections or emit again; a connect that fails part-way
// leaves the signal with the slots it had and leaks nothing.

#include "platform/signals/RivetSignals.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>

namespace
{

template <typename F>
std::size_t allocationsDuring(F&& f)
{
    const std::size_t before = CountingAllocator::allocations();
    f();
    return CountingAllocator::allocations() - before;
}

struct Sink : RivetSignals::Trackable
{
    void take(int, const std::string&) { ++hits; }
    void takeCopy(std::string text) { length += text.size(); }
    void hit() { ++hits; }
    void hitWith(int) { ++hits; }
    int hits = 0;
    std::size_t length = 0;
};

TEST(SignalAllocation, NeverConnectedSignalAllocatesNothing)
{
    const std::string text = "unused";
    EXPECT_EQ(allocationsDuring([&] {
                  RivetSignals::Signal<void(int, const std::string&)> signal;
                  signal.emit(1, text);
              }),
              0u);
}

TEST(SignalAllocation, EmissionAllocatesNothingForScalarAndReferenceArguments)
{
    RivetSignals::Signal<void(int, const std::string&)> signal;
    Sink a, b;
    signal.connect(&Sink::take, &a);
    signal.connect(&Sink::hit, &b);
    signal.connect(&Sink::hitWith, &b, 3); // a bound value: the callable lives on the heap
    const std::string text(200, 'x');

    EXPECT_EQ(allocationsDuring([&] { signal.emit(1, text); }), 0u);
    EXPECT_EQ(a.hits + b.hits, 3);
}

TEST(SignalAllocation, EmissionCopiesByValueArgumentsOncePerSlot)
{
    RivetSignals::Signal<void(std::string)> signal;
    Sink sink;
    for (int i = 0; i < 3; ++i)
        signal.connect(&Sink::takeCopy, &sink);
    std::string text(200, 'x');

    EXPECT_EQ(allocationsDuring([&] { signal.emit(std::move(text)); }), 3u);
    EXPECT_EQ(sink.length, 600u);
}

// Receivers ending during the walk and a nested emission: the marks and the deferred freeing allocate
// nothing either, and an emptied ring costs the walk over the sentinel only.
TEST(SignalAllocation, EmissionWithLifetimeChangesAllocatesNothing)
{
    RivetSignals::Signal<void()> signal;
    struct Nester : RivetSignals::Trackable
    {
        RivetSignals::Signal<void()>* signal = nullptr;
        std::unique_ptr<Sink>* victim = nullptr;
        int depth = 0;
        void onEmit()
        {
            if (depth++ == 0)
                signal->emit();
            else
                victim->reset();
        }
    } nester;
    auto victim = std::make_unique<Sink>();
    nester.signal = &signal;
    nester.victim = &victim;
    signal.connect(&Nester::onEmit, &nester);
    signal.connect(&Sink::hit, victim.get());
    signal.connect(&Sink::hit, victim.get());

    EXPECT_EQ(allocationsDuring([&] { signal.emit(); }), 0u);
    EXPECT_EQ(victim, nullptr);

    RivetSignals::Signal<void()> emptied;
    {
        Sink gone;
        emptied.connect(&Sink::hit, &gone);
    }
    EXPECT_EQ(allocationsDuring([&] { emptied.emit(); }), 0u);
}

struct ConnectCase
{
    const char* name;
    bool existingSlot; // the signal has a ring and one slot already
    bool boundValue;   // the binding carries a value, so the callable is allocated too
};

void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class FailedConnect : public ::testing::TestWithParam<ConnectCase>
{};

// Fails each allocation of one connect in turn, then lets it succeed.
TEST_P(FailedConnect, KeepsTheSlotsItHadAndLeaksNothing)
{
    const ConnectCase& c = GetParam();
    std::size_t failures = 0;
    for (std::size_t k = 1;; ++k)
    {
        const std::size_t liveBefore = CountingAllocator::liveBlocks();
        bool failed = false;
        {
            RivetSignals::Signal<void(int)> signal;
            Sink old, fresh;
            if (c.existingSlot)
                signal.connect(&Sink::hitWith, &old);

            CountingAllocator::failAt(k);
            try
            {
                if (c.boundValue)
                    signal.connect(&Sink::hitWith, &fresh, 5);
                else
                    signal.connect(&Sink::hitWith, &fresh);
            }
            catch (const std::bad_alloc&)
            {
                failed = true;
            }
            CountingAllocator::failAt(0);

            signal.emit(1);
            EXPECT_EQ(old.hits, c.existingSlot ? 1 : 0) << "allocation " << k;
            EXPECT_EQ(fresh.hits, failed ? 0 : 1) << "allocation " << k;
        }
        EXPECT_EQ(CountingAllocator::liveBlocks(), liveBefore) << "allocation " << k;
        if (!failed)
            break;
        ++failures;
    }
    // Connection, its control block, the node and the two records at least.
    EXPECT_GE(failures, 5u);
}

const ConnectCase connectCases[] = {
    {"FirstConnect", false, false},
    {"FirstConnectWithBoundValue", false, true},
    {"LaterConnect", true, false},
    {"LaterConnectWithBoundValue", true, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, FailedConnect, ::testing::ValuesIn(connectCases),
                         [](const ::testing::TestParamInfo<ConnectCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

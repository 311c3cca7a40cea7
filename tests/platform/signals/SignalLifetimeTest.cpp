// What a slot may do to the signal that is calling it: end connections by destroying receivers (its own,
// the next one, one connected twice, all of them), connect new slots, emit again, throw, or destroy the
// emitting signal. Each script runs one emission and checks who was called; a second emission checks what
// is left. Built again with AddressSanitizer and UndefinedBehaviorSanitizer, where the walk touching a
// freed node or a leaked node fails the test.

#include "platform/signals/RivetSignals.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

enum class Act
{
    DestroyProbe,     // destroy the receiver named by `target`
    DestroyAllProbes, // destroy every receiver
    DestroySignal,    // destroy the emitting signal
    EmitNested,       // emit the signal again from inside the slot
    Connect,          // connect the receiver named by `target` (made if new)
    Throw             // throw out of the slot
};

/** What the receiver `at` does the first time it is called at emission depth `depth`. */
struct Step
{
    char at;
    int depth;
    Act act;
    char target = 0;
};

struct Script
{
    const char* name;
    const char* ring; // receivers in connection order; a repeated letter connects the same method again
    std::vector<Step> steps;
    const char* firstCalls;  // lower case at depth 0, upper case in a nested emission
    const char* secondCalls; // a later emission; nullptr when the script destroyed the signal
    bool throws = false;
};

struct World;

struct Probe : RivetSignals::Trackable
{
    Probe(World& w, char n) : world(w), name(n) {}
    void slot(int depth);

    World& world;
    const char name;
};

struct World
{
    std::unique_ptr<RivetSignals::Signal<void(int)>> signal = std::make_unique<RivetSignals::Signal<void(int)>>();
    std::map<char, std::unique_ptr<Probe>> probes;
    std::vector<Step> pending;
    std::string calls;

    void connect(char name)
    {
        auto& probe = probes[name];
        if (!probe)
            probe = std::make_unique<Probe>(*this, name);
        signal->connect(&Probe::slot, probe.get());
    }

    void run(const Step& step, int depth)
    {
        switch (step.act)
        {
        case Act::DestroyProbe:
            probes.erase(step.target);
            break;
        case Act::DestroyAllProbes:
            probes.clear();
            break;
        case Act::DestroySignal:
            signal.reset();
            break;
        case Act::EmitNested:
            signal->emit(depth + 1);
            break;
        case Act::Connect:
            connect(step.target);
            break;
        case Act::Throw:
            throw std::runtime_error("slot failed");
        }
    }
};

void Probe::slot(int depth)
{
    // The steps may destroy this receiver: only locals are used from here on.
    World& w = world;
    const char n = name;
    w.calls += depth == 0 ? n : static_cast<char>(std::toupper(n));
    for (bool found = true; found;)
    {
        found = false;
        for (auto it = w.pending.begin(); it != w.pending.end(); ++it)
        {
            if (it->at != n || it->depth != depth)
                continue;
            const Step step = *it;
            w.pending.erase(it);
            w.run(step, depth);
            found = true;
            break;
        }
    }
}

void PrintTo(const Script& script, std::ostream* os) { *os << script.name; }

class EmissionScript : public ::testing::TestWithParam<Script>
{};

TEST_P(EmissionScript, CallsExactlyTheLiveSlots)
{
    const Script& script = GetParam();
    World world;
    for (const char* c = script.ring; *c != 0; ++c)
        world.connect(*c);
    world.pending = script.steps;

    if (script.throws)
        EXPECT_THROW(world.signal->emit(0), std::runtime_error);
    else
        world.signal->emit(0);
    EXPECT_EQ(world.calls, script.firstCalls);

    if (script.secondCalls == nullptr)
    {
        EXPECT_EQ(world.signal, nullptr);
        return;
    }
    ASSERT_NE(world.signal, nullptr);
    world.calls.clear();
    world.signal->emit(0);
    EXPECT_EQ(world.calls, script.secondCalls);
}

// clang-format off
const Script scripts[] = {
    {"InConnectionOrder",            "abc",  {},                                                   "abc",    "abc"},
    {"SameMethodTwiceRunsTwice",     "abac", {},                                                   "abac",   "abac"},
    {"ConnectedDuringEmissionRuns",  "ab",   {{'a', 0, Act::Connect, 'c'}},                        "abc",    "abc"},
    {"ConnectedAgainDuringEmission", "ab",   {{'b', 0, Act::Connect, 'a'}},                        "aba",    "aba"},
    {"NestedRunsAllBeforeOuter",     "abc",  {{'b', 0, Act::EmitNested}},                          "abABCc", "abc"},
    {"DestroysOwnReceiver",          "abc",  {{'a', 0, Act::DestroyProbe, 'a'}},                   "abc",    "bc"},
    {"DestroysNextReceiver",         "abc",  {{'a', 0, Act::DestroyProbe, 'b'}},                   "ac",     "ac"},
    {"DestroysEarlierReceiver",      "abc",  {{'c', 0, Act::DestroyProbe, 'a'}},                   "abc",    "bc"},
    {"DestroysOwnReceiverConnectedTwice", "abac", {{'a', 0, Act::DestroyProbe, 'a'}},              "abc",    "bc"},
    {"DestroysLaterReceiverConnectedTwice", "abcb", {{'a', 0, Act::DestroyProbe, 'b'}},            "ac",     "ac"},
    {"DestroysLastReceiver",         "abc",  {{'b', 0, Act::DestroyProbe, 'c'}},                   "ab",     "ab"},
    {"DestroysAllReceivers",         "abc",  {{'b', 0, Act::DestroyAllProbes}},                    "ab",     ""},
    {"DestroysConnectedDuringEmission", "ab", {{'a', 0, Act::Connect, 'c'}, {'b', 0, Act::DestroyProbe, 'c'}}, "ab", "ab"},
    {"DestroysSignal",               "abc",  {{'b', 0, Act::DestroySignal}},                       "ab",     nullptr},
    {"DestroysSignalInLastSlot",     "abc",  {{'c', 0, Act::DestroySignal}},                       "abc",    nullptr},
    {"NestedDestroysOuterNext",      "abc",  {{'a', 0, Act::EmitNested}, {'a', 1, Act::DestroyProbe, 'b'}}, "aACc", "ac"},
    {"NestedDestroysOuterRunning",   "abc",  {{'b', 0, Act::EmitNested}, {'b', 1, Act::DestroyProbe, 'b'}}, "abABCc", "ac"},
    {"NestedDestroysAllReceivers",   "abc",  {{'a', 0, Act::EmitNested}, {'b', 1, Act::DestroyAllProbes}}, "aAB", ""},
    {"NestedDestroysSignal",         "abc",  {{'a', 0, Act::EmitNested}, {'b', 1, Act::DestroySignal}}, "aAB", nullptr},
    {"DoublyNestedDestroysSignal",   "ab",   {{'a', 0, Act::EmitNested}, {'a', 1, Act::EmitNested}, {'b', 2, Act::DestroySignal}}, "aAAB", nullptr},
    {"ThrowStopsLaterSlots",         "abc",  {{'b', 0, Act::Throw}},                               "ab",     "abc",  true},
    {"ThrowAfterDestroyingReceiver", "abc",  {{'a', 0, Act::DestroyProbe, 'c'}, {'b', 0, Act::Throw}}, "ab", "ab", true},
    {"NestedThrowLeavesBoth",        "abc",  {{'a', 0, Act::EmitNested}, {'a', 1, Act::DestroyProbe, 'c'}, {'b', 1, Act::Throw}}, "aAB", "ab", true},
    {"ThrowAfterDestroyingSignal",   "abc",  {{'a', 0, Act::DestroySignal}, {'a', 0, Act::Throw}},  "a",      nullptr, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Signals, EmissionScript, ::testing::ValuesIn(scripts),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// A receiver that owns the signal it listens to and deletes itself from the slot: the signal dies in the
// middle of its own emission, together with the receiver that the walk still has to pass.
struct SelfOwner : RivetSignals::Trackable
{
    explicit SelfOwner(std::string& c) : calls(c)
    {
        changed.connect(&SelfOwner::onChanged, this);
        changed.connect(&SelfOwner::onChanged, this);
    }
    void onChanged()
    {
        calls += 'o';
        delete this;
    }

    std::string& calls;
    RivetSignals::Signal<void()> changed;
};

struct Listener : RivetSignals::Trackable
{
    explicit Listener(std::string& c) : calls(c) {}
    void onChanged() { calls += 'l'; }
    std::string& calls;
};

TEST(SignalLifetime, ReceiverDeletingItselfWithTheSignalItOwns)
{
    std::string calls;
    Listener listener(calls);
    auto* owner = new SelfOwner(calls);
    owner->changed.connect(&Listener::onChanged, &listener);
    owner->changed.emit();
    EXPECT_EQ(calls, "o");
}

// Ending a receiver's connections on one signal from inside another signal's emission: the receiver is
// connected to both, and the first signal's walk stands on a slot of the second.
TEST(SignalLifetime, ReceiverDestroyedDuringAnotherSignalsEmission)
{
    std::string calls;
    RivetSignals::Signal<void()> outer;
    RivetSignals::Signal<void()> inner;
    auto doomed = std::make_unique<Listener>(calls);

    struct Killer : RivetSignals::Trackable
    {
        std::unique_ptr<Listener>* victim = nullptr;
        RivetSignals::Signal<void()>* inner = nullptr;
        void onOuter() { inner->emit(); }
        void onInner() { victim->reset(); }
    } killer;
    killer.victim = &doomed;
    killer.inner = &inner;

    outer.connect(&Killer::onOuter, &killer);
    outer.connect(&Listener::onChanged, doomed.get());
    inner.connect(&Killer::onInner, &killer);
    inner.connect(&Listener::onChanged, doomed.get());

    outer.emit();
    EXPECT_EQ(calls, "");
    EXPECT_EQ(doomed, nullptr);
}

} // namespace

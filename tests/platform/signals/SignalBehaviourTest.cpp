// How arguments reach the slots, and how the lifetimes of signals and receivers end each other's
// connections outside an emission. Built again with the sanitizers.

#include "platform/signals/RivetSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Longer than the short-string buffer, so a string moved into one slot would arrive empty at the next.
const std::string longText = "a text that is far longer than any short-string buffer";

struct TextReceiver : RivetSignals::Trackable
{
    void byValue(std::string text, int number)
    {
        seen.push_back(text + "/" + std::to_string(number));
        text = "changed";
    }
    void byReference(const std::string& text) { addresses.push_back(&text); }

    std::vector<std::string> seen;
    std::vector<const std::string*> addresses;
};

TEST(SignalArguments, ByValueArgumentsReachEverySlotUnchanged)
{
    RivetSignals::Signal<void(std::string, int)> signal;
    TextReceiver receiver;
    for (int i = 0; i < 3; ++i)
        signal.connect(&TextReceiver::byValue, &receiver);

    std::string text = longText;
    signal.emit(text, 7);
    signal.emit(std::move(text), 8);

    const std::string first = longText + "/7";
    const std::string second = longText + "/8";
    EXPECT_EQ(receiver.seen, (std::vector<std::string>{first, first, first, second, second, second}));
}

TEST(SignalArguments, ReferenceArgumentsReachEverySlotAsTheSameObject)
{
    RivetSignals::Signal<void(const std::string&)> signal;
    TextReceiver a, b;
    signal.connect(&TextReceiver::byReference, &a);
    signal.connect(&TextReceiver::byReference, &b);

    signal.emit(longText);
    EXPECT_EQ(a.addresses, std::vector<const std::string*>{&longText});
    EXPECT_EQ(b.addresses, std::vector<const std::string*>{&longText});
}

struct Counter : RivetSignals::Trackable
{
    void hit() { ++hits; }
    void hitWith(int) { ++hits; }
    int hits = 0;
};

// A receiver connected to two signals, destroyed before or after them: whichever goes first ends the
// connections, and the other side never touches it again.
TEST(SignalLifetime, ReceiverDestroyedFirstIsNeverCalledAgain)
{
    RivetSignals::Signal<void()> plain;
    RivetSignals::Signal<void(int)> withNumber;
    Counter survivor;
    auto receiver = std::make_unique<Counter>();
    plain.connect(&Counter::hit, receiver.get());
    withNumber.connect(&Counter::hitWith, receiver.get());
    withNumber.connect(&Counter::hit, receiver.get());
    plain.connect(&Counter::hit, &survivor);

    plain.emit();
    withNumber.emit(1);
    EXPECT_EQ(receiver->hits, 3);

    receiver.reset();
    plain.emit();
    withNumber.emit(2);
    EXPECT_EQ(survivor.hits, 2);
}

TEST(SignalLifetime, SignalDestroyedFirstLeavesReceiverUntouched)
{
    Counter receiver;
    {
        RivetSignals::Signal<void()> first;
        RivetSignals::Signal<void()> second;
        first.connect(&Counter::hit, &receiver);
        second.connect(&Counter::hit, &receiver);
        first.emit();
    }
    EXPECT_EQ(receiver.hits, 1);
    // The receiver's destructor now finds only expired connections.
}

// An object that listens to its own signal: the signal, a member, goes before the Trackable part, which
// then finds nothing left to end.
struct SelfListener : RivetSignals::Trackable
{
    SelfListener() { changed.connect(&SelfListener::onChanged, this); }
    void onChanged() { ++hits; }
    RivetSignals::Signal<void()> changed;
    int hits = 0;
};

TEST(SignalLifetime, ReceiverOwningTheSignalItListensTo)
{
    auto listener = std::make_unique<SelfListener>();
    listener->changed.emit();
    listener->changed.emit();
    EXPECT_EQ(listener->hits, 2);
    listener.reset();
}

} // namespace

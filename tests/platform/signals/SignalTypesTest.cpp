// The argument forms that the framework's receivers rely on, through the named signal types: fewer
// parameters than the signal, convertible parameter types, virtual slots, and bound values with or without
// placeholders.

#include "platform/signals/RivetSignalTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Call = std::pair<std::string, std::string>; // slot, arguments as text

// Base of the receivers below. One list takes slot names and arguments as text, so comparing it
// with the expected list checks order, count and values together, even across several signals.
struct Recorder : RivetSignals::Trackable
{
    void record(std::string slot, std::string arguments = {})
    {
        calls.emplace_back(std::move(slot), std::move(arguments));
    }
    std::vector<Call> calls;
};

// Stands for a value type built from a string, as the preset view's menu slot takes.
struct CheckedText
{
    // The implicit conversion is what lets menu(), which takes a CheckedText, be connected to a
    // signal that emits a string.
    CheckedText(std::string t) : text(std::move(t)) {} // NOLINT: converting on purpose
    std::optional<std::string> text;
};

// Recorded as numbers: Closed is 0 and Preset is 1.
enum class Mode
{
    Closed,
    Preset
};

struct Receiver : Recorder
{
    void none() { record("none"); }
    void index(int i) { record("index", std::to_string(i)); }
    void flag(bool f) { record("flag", f ? "true" : "false"); }
    void task(RvTaskButtonId id) { record("task", std::to_string(static_cast<int>(id))); }
    void taskState(RvTaskButtonId id, unsigned int state)
    {
        record("taskState", std::to_string(static_cast<int>(id)) + "," + std::to_string(state));
    }
    // std::to_string prints a float with six decimals, so 0.5f is recorded as "0.500000"; the
    // tests use fractions that binary floating point holds exactly.
    void parameter(int index, float value) { record("parameter", std::to_string(index) + "," + std::to_string(value)); }
    void menu(CheckedText key) { record("menu", key.text.value_or("?")); }
    void mode(Mode m, unsigned int count)
    {
        record("mode", std::to_string(static_cast<int>(m)) + "," + std::to_string(count));
    }
    void scroll(RivetScrollBar* bar, double position)
    {
        // The comparison yields a bool that is promoted to int, so a null bar is recorded as "0".
        // The pointer is not dereferenced, which lets the test emit nullptr.
        record("scroll", std::to_string(bar != nullptr) + "," + std::to_string(position));
    }
    void taskValue(RvTaskButtonId id, int value)
    {
        record("taskValue", std::to_string(static_cast<int>(id)) + "," + std::to_string(value));
    }
};

struct Dialog : Recorder
{
    virtual ~Dialog() = default;
    virtual void buttonClicked(unsigned int state, unsigned int id)
    {
        record("Dialog", std::to_string(state) + "," + std::to_string(id));
    }
};

struct SaveDialog : Dialog
{
    void buttonClicked(unsigned int state, unsigned int id) override
    {
        record("SaveDialog", std::to_string(state) + "," + std::to_string(id));
    }
};

TEST(SignalTypes, ReceiversTakeFewerOrConvertedParameters)
{
    Receiver r;
    RivetSignals::UIntUIntSignal clicked;
    clicked.connect(&Receiver::none, &r);
    clicked.connect(&Receiver::index, &r); // the first argument only, as int
    RivetSignals::UIntFloatSignal setParameter;
    setParameter.connect(&Receiver::parameter, &r);
    RivetSignals::StdStringSignal openMenu;
    openMenu.connect(&Receiver::menu, &r);
    RivetSignals::ScrollBarSignal scrolled;
    scrolled.connect(&Receiver::scroll, &r);
    RivetSignals::TaskButtonSignal taskSignal;
    taskSignal.connect(&Receiver::taskValue, &r);

    // Slots run in connection order: none() drops both arguments, then index() receives 3 and
    // drops 9.
    clicked.emit(3u, 9u);
    setParameter.emit(17u, 0.5f);
    openMenu.emit("Factory/Warm");
    scrolled.emit(nullptr, 0.25);
    taskSignal.emit(static_cast<RvTaskButtonId>(12), -1);

    EXPECT_EQ(r.calls, (std::vector<Call>{{"none", ""},
                                          {"index", "3"},
                                          {"parameter", "17,0.500000"},
                                          {"menu", "Factory/Warm"},
                                          {"scroll", "0,0.250000"},
                                          {"taskValue", "12,-1"}}));
}

TEST(SignalTypes, BoundValuesAndPlaceholders)
{
    Receiver r;
    RivetSignals::VoidSignal swapped;
    // The signal emits nothing, so the bound false alone supplies the parameter.
    swapped.connect(&Receiver::flag, &r, false);
    RivetSignals::UIntSignal altClicked;
    // The bound id fills the only parameter, so the emitted 77 is dropped and 4 is recorded.
    altClicked.connect(&Receiver::task, &r, static_cast<RvTaskButtonId>(4));
    RivetSignals::UIntUIntSignal clicked;
    // The id comes from the binding and the state from the first emitted argument: emitting 1 and
    // 11 records "9,1", and 11 goes unused.
    clicked.connect(&Receiver::taskState, &r, static_cast<RvTaskButtonId>(9), std::placeholders::_1);
    RivetSignals::ValueSignal<Mode> modal;
    // Here the emitted Mode goes first and the bound 2 fills count, so Preset is recorded as
    // "1,2".
    modal.connect(&Receiver::mode, &r, ArgPlaceholder<1>{}, 2u);

    swapped.emit();
    altClicked.emit(77u);
    clicked.emit(1u, 11u);
    modal.emit(Mode::Preset);

    EXPECT_EQ(r.calls, (std::vector<Call>{{"flag", "false"}, {"task", "4"}, {"taskState", "9,1"}, {"mode", "1,2"}}));
}

TEST(SignalTypes, VirtualSlotsRunTheReceiversOverride)
{
    SaveDialog save;
    Dialog plain;
    RivetSignals::UIntUIntSignal clicked;
    // The member pointer names the base's function, yet a call through it dispatches on the
    // object, so save runs its override. The cast makes the receiver's type match the class in the
    // member pointer.
    clicked.connect(&Dialog::buttonClicked, static_cast<Dialog*>(&save));
    clicked.connect(&Dialog::buttonClicked, &plain);
    clicked.emit(1u, 2u);

    EXPECT_EQ(save.calls, (std::vector<Call>{{"SaveDialog", "1,2"}}));
    EXPECT_EQ(plain.calls, (std::vector<Call>{{"Dialog", "1,2"}}));
}

} // namespace

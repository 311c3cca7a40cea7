// Which modal surface the editor shows (nothing, the preset browser, a preset dialog) and the
// history that lets a dialog opened from the browser return to it, and a confirmation opened from a
// dialog return through that dialog.
//
// The editor supplies `show`, which builds and shows the surface for a state. It answers false
// (or throws) when the surface cannot be made, for instance a dialog request naming no dialog kind:
// then nothing changes, neither the state nor the history, and no exception leaves the call, which
// runs inside menu callbacks, button slots and key handlers.
//
// Threads: message thread; the current state is stored atomically for readers on other threads.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <utility>

enum class RivetModalState : int
{
    None = 0,
    PresetBrowser = 1,
    PresetDialog = 2
};

template <typename Settings>
class RivetModalStates
{
public:
    using Show = std::function<bool(RivetModalState, const Settings&)>;

    explicit RivetModalStates(Show showSurface) : show(std::move(showSurface)) {}

    /// Switches to `newState` with `newSettings`. An equal state with equal settings changes
    /// nothing and records nothing. With `push`, the state and settings from before the call go
    /// onto the history once the new surface is up. False when nothing changed.
    bool set(RivetModalState newState, bool push, const Settings& newSettings)
    {
        if (newState == current() && newSettings == settings)
            return false;
        bool shown = false;
        try
        {
            shown = show && show(newState, newSettings);
        }
        catch (const std::exception&)
        {
            shown = false;
        }
        if (!shown)
            return false;
        if (push)
            history.emplace_back(current(), settings);
        state.store(static_cast<int>(newState), std::memory_order_release);
        settings = newSettings;
        return true;
    }

    void push(RivetModalState newState, const Settings& newSettings) { set(newState, true, newSettings); }

    /// Back to the newest history entry, or to `None` with empty settings when there is none.
    void pop()
    {
        if (history.empty())
        {
            set(RivetModalState::None, false, Settings{});
            return;
        }
        auto entry = std::move(history.back());
        history.pop_back();
        set(entry.first, false, entry.second);
    }

    void pop(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            pop();
    }

    RivetModalState current() const noexcept
    {
        return static_cast<RivetModalState>(state.load(std::memory_order_acquire));
    }
    const Settings& currentSettings() const noexcept { return settings; }
    std::size_t historySize() const noexcept { return history.size(); }

private:
    Show show;
    std::atomic<int> state{static_cast<int>(RivetModalState::None)};
    Settings settings{};
    std::deque<std::pair<RivetModalState, Settings>> history;
};

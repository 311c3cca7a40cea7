// The undo history of parameter changes and preset recalls. Actions that follow each other
// quickly are grouped into one step (an ActionSet); the parameter manager decides when a new group
// starts. The history has no size limit.
//
// Threads: message thread only; not realtime-safe. The clock is injectable so tests never sleep.
#pragma once

#include "platform/signals/RivetSignals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// A history entry: performs and undoes one change; false stops the walk through its set.
class RivetUndoableAction
{
public:
    virtual ~RivetUndoableAction() = default;
    virtual bool perform() = 0;
    virtual bool undo() = 0;
};

class RivetUndoManager
{
public:
    /// Milliseconds since 1970 (seconds × 1000 + microseconds / 1000 of the system clock).
    using Clock = std::function<std::int64_t()>;

    /// The system clock's time of day in milliseconds since 1970.
    static std::int64_t systemTimeMs();

    /// Empty history with room for 1000 sets, nothing applied, a new group due.
    explicit RivetUndoManager(Clock clock = systemTimeMs);
    /// Clears the history and emits undoStateChanged (false, false).
    virtual ~RivetUndoManager();

    RivetUndoManager(const RivetUndoManager&) = delete;
    RivetUndoManager& operator=(const RivetUndoManager&) = delete;

    /// (canUndo, canRedo) after every addAction, undo and redo.
    RivetSignals::Signal<void(bool, bool)> undoStateChanged;

    /// Takes the action, performs it first when `perform`, drops every set that is not applied and
    /// adds the action to the newest set, or to a new set stamped with the current time when a new
    /// group is due or the history is empty. Always true.
    bool addAction(std::unique_ptr<RivetUndoableAction> action, bool perform);

    /// Undoes the newest applied set, its actions from the last to the first. False when nothing is
    /// applied.
    bool undo();
    /// Performs the first set that is not applied, its actions from the first to the last. False at
    /// the end of the history.
    bool redo();

    /// The clock's current time in milliseconds since 1970.
    std::int64_t now() const { return clock(); }

    /// Number of sets currently applied.
    std::uint32_t getAppliedCount() const { return appliedCount; }
    /// Number of sets in the history.
    std::size_t getNumSets() const { return history.size(); }
    /// Creation time of the newest applied set; only valid while getAppliedCount() > 0.
    std::int64_t newestAppliedCreationTime() const;

    /// Set by the parameter manager: the next action starts a new set.
    bool startNewGroup = true;

private:
    struct ActionSet
    {
        std::vector<std::shared_ptr<RivetUndoableAction>> actions;
        std::int64_t creationTime = 0; ///< milliseconds since 1970
    };

    void announce();

    std::vector<std::shared_ptr<ActionSet>> history;
    std::uint32_t appliedCount = 0;
    Clock clock;
};

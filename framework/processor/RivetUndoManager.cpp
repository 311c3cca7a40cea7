/*
 * Keeps undo history as one list of action sets split by appliedCount: sets below that index are
 * applied, and the set at it is the next to redo. Undo and redo move this boundary by one set when
 * every action in it reports success; adding an action first cuts off whatever lies beyond it.
 */
#include "framework/processor/RivetUndoManager.h"

#include <sys/time.h>

std::int64_t RivetUndoManager::systemTimeMs()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<std::int64_t>(tv.tv_sec) * 1000 + static_cast<std::int64_t>(tv.tv_usec) / 1000;
}

RivetUndoManager::RivetUndoManager(Clock c) : clock(c ? std::move(c) : Clock(systemTimeMs)) { history.reserve(1000); }

RivetUndoManager::~RivetUndoManager()
{
    history.clear();
    appliedCount = 0;
    startNewGroup = true;
    undoStateChanged.emit(false, false);
}

std::int64_t RivetUndoManager::newestAppliedCreationTime() const
{
    return appliedCount > 0 ? history[appliedCount - 1]->creationTime : 0;
}

void RivetUndoManager::announce() { undoStateChanged.emit(appliedCount > 0, appliedCount < history.size()); }

bool RivetUndoManager::addAction(std::unique_ptr<RivetUndoableAction> action, bool perform)
{
    // The action must not be null: it is dereferenced here or by a later undo.
    std::shared_ptr<RivetUndoableAction> shared(std::move(action));
    if (perform)
        shared->perform();

    // With five sets and three applied, the sets at 3 and 4 go, so redo has nothing left.
    history.resize(appliedCount);

    if (history.empty() || startNewGroup)
    {
        auto set = std::make_shared<ActionSet>();
        set->creationTime = clock();
        history.push_back(std::move(set));
    }
    history.back()->actions.push_back(std::move(shared));

    startNewGroup = false;
    appliedCount = static_cast<std::uint32_t>(history.size());
    announce();
    return true;
}

bool RivetUndoManager::undo()
{
    if (history.empty() || appliedCount == 0)
        return false;
    // Held here: an action's undo may reach code that changes the history.
    const std::shared_ptr<ActionSet> set = history[appliedCount - 1];
    bool allUndone = true;
    for (auto it = set->actions.rbegin(); it != set->actions.rend() && allUndone; ++it)
        allUndone = (*it)->undo();
    if (allUndone)
        --appliedCount;
    // Without this, the next action would join an older set that is already complete.
    startNewGroup = true;
    announce();
    return true;
}

bool RivetUndoManager::redo()
{
    if (history.empty() || appliedCount >= history.size())
        return false;
    // Shared ownership keeps the set alive if an action's perform changes the history.
    const std::shared_ptr<ActionSet> set = history[appliedCount];
    bool allPerformed = true;
    for (auto it = set->actions.begin(); it != set->actions.end() && allPerformed; ++it)
        allPerformed = (*it)->perform();
    if (allPerformed)
        ++appliedCount;
    startNewGroup = true;
    announce();
    return true;
}

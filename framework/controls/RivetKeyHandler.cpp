#include "framework/controls/RivetKeyHandler.h"

#include "framework/controls/RivetControlClock.h"

#include <vector>

namespace juce
{

RivetKeyHandler::~RivetKeyHandler() = default;

bool RivetKeyHandler::handleKey(const HeldKey&) { return false; }

bool RivetKeyHandler::keyUp(const HeldKey&) { return false; }

bool RivetKeyHandler::isKeyTarget(Component* component)
{
    return component != nullptr && dynamic_cast<RivetKeyHandler*>(component) == this;
}

bool RivetKeyHandler::keyPressed(const KeyPress& key, Component* originatingComponent)
{
    if (!isKeyTarget(originatingComponent))
        return false;
    HeldKey held;
    held.key = key;
    held.eventTime = held.pressTime = RivetControlClock::wallMilliseconds();
    held.origin = originatingComponent;
    if (heldKeys.count(key.getKeyCode()) != 0)
    {
        if (ignoreKeyRepeat)
            return true;
        held.isRepeat = true;
    }
    keysReleased = false;
    if (!handleKey(held))
        return false;
    // Focus moved while the key was handled: its release already went out, so it is not held.
    if (keysReleased)
        return true;
    heldKeys[key.getKeyCode()] = held;
    return true;
}

bool RivetKeyHandler::keyStateChanged(bool isKeyDown, Component* originatingComponent)
{
    if (!isKeyTarget(originatingComponent) || isKeyDown)
        return false;
    // Every released key gets its keyUp: two arrows released together each close the gesture their
    // press opened, so none is left open at the host.
    std::vector<HeldKey> released;
    for (auto it = heldKeys.begin(); it != heldKeys.end();)
    {
        if (!KeyPress::isKeyCurrentlyDown(it->first))
        {
            released.push_back(it->second);
            it = heldKeys.erase(it);
        }
        else
            ++it;
    }
    bool handled = false;
    for (HeldKey& k : released)
    {
        k.eventTime = RivetControlClock::wallMilliseconds();
        handled = keyUp(k) || handled;
    }
    return handled;
}

void RivetKeyHandler::releaseHeldKeys()
{
    keysReleased = true;
    std::map<int, HeldKey> taken;
    taken.swap(heldKeys);
    for (auto& [code, k] : taken)
    {
        k.eventTime = RivetControlClock::wallMilliseconds();
        keyUp(k);
    }
}

} // namespace juce

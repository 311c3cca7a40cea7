// The shared keyboard listener of the controls, the range control and the sketch host. It remembers
// every key it handled until that key is released, so that each handled press gets exactly one
// matching release (keyUp), also when focus moves away while the key is held.
//
// Threads: message thread only (JUCE calls the listener there).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>

namespace juce
{

class RivetKeyHandler : public KeyListener
{
public:
    /// One handled key: the press, its times and where it came from. Copied by value.
    struct HeldKey
    {
        KeyPress key;
        int64_t eventTime = 0; ///< ms: the press time, replaced by the release time on release
        int64_t pressTime = 0; ///< ms
        bool isRepeat = false; ///< the key code was already held (an auto-repeat)
        Component* origin = nullptr;
    };

    ~RivetKeyHandler() override;

    /// JUCE entry: refuses keys of other components; records the key when `handleKey` takes it. A key
    /// code already held is a repeat (swallowed when `ignoreKeyRepeat`).
    bool keyPressed(const KeyPress& key, Component* originatingComponent) override;
    /// JUCE entry on a release: every held key that is no longer down gets its keyUp and is forgotten;
    /// returns whether any keyUp returned true.
    bool keyStateChanged(bool isKeyDown, Component* originatingComponent) override;

    /// The key's action; false leaves the key to others. The base takes none.
    virtual bool handleKey(const HeldKey& key);
    /// The release of a key `handleKey` took. The base returns false.
    virtual bool keyUp(const HeldKey& key);
    /// Whether keys arriving from `component` are for this handler: the base accepts only itself.
    virtual bool isKeyTarget(Component* component);

    /// Sends keyUp for every held key (whatever the results) and forgets them all; called on focus loss.
    void releaseHeldKeys();

    /// Set when the held keys were released from outside (focus moved) while a key was being handled.
    bool keysReleased = false;
    /// By key code.
    std::map<int, HeldKey> heldKeys;
    /// Auto-repeated presses of a held key are swallowed instead of being handled as repeats.
    bool ignoreKeyRepeat = false;
};

} // namespace juce

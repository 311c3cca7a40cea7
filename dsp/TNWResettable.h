// Resettables: every stateful building block of a DSP object (eased values, filters, switchers,
// equalisers) derives from TNWResettable and registers itself, when constructed, in its DSP
// object's TNWResetter, so that one reset of the object resets them all without the object listing
// them. TNWAudioConfig is the record every building block is built from; TNWAudioBase and
// TNWAudioBaseM carry the sizes a block needs.
//
// Threads: registration and removal happen while DSP objects are built and destroyed, never while
// the owner processes; reset runs on the thread that processes the object and allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TNWResettable;

/// Ordered list of the blocks registered with a DSP object (or a composite block), in
/// registration order. Never owns them: a block stays listed until it is destroyed.
class TNWResetter
{
public:
    /// Appends `block`.
    void add(TNWResettable* block);
    /// Removes the first occurrence of `block`, if any.
    void remove(TNWResettable* block) noexcept;
    /// Resets every listed block, in registration order.
    void resetAll();
    /// The listed blocks, in registration order.
    std::vector<TNWResettable*> const& blocks() const noexcept { return list; }

private:
    std::vector<TNWResettable*> list;
};

/// Root of every stateful building block. Neither copyable nor movable: its resetter holds its
/// address.
class TNWResettable
{
public:
    /// Registers with `registry` when there is one; keeps only a weak reference to it.
    explicit TNWResettable(std::shared_ptr<TNWResetter> const& registry);
    /// Removes the first occurrence of this block from its registry while the registry lives.
    virtual ~TNWResettable();
    TNWResettable(TNWResettable const&) = delete;
    TNWResettable& operator=(TNWResettable const&) = delete;

    /// Resets the block's own parts (`members`), in order. Overrides reset their own state and end
    /// with this call.
    virtual void reset();

protected:
    /// The resetter this block registered with (may be empty or expired).
    std::weak_ptr<TNWResetter> registry;
    /// The resetter of the block's own parts; empty until a composite block creates it.
    std::shared_ptr<TNWResetter> members;
};

/// What a building block is built from.
struct TNWAudioConfig
{
    std::uint32_t blockSize = 0;           ///< the largest block the block will process, samples
    double sampleRate = 0.0;               ///< Hz
    std::shared_ptr<TNWResetter> resetter; ///< where the block registers; may be empty
    std::uint32_t numChannels = 0;
};

/// A resettable that knows its block size and sample rate.
class TNWAudioBase : public TNWResettable
{
public:
    explicit TNWAudioBase(TNWAudioConfig const& config);

    /// The longest block it will process, samples.
    std::uint32_t getBlockSize() const noexcept { return blockSize; }
    /// Hz.
    double getSampleRate() const noexcept { return sampleRate; }

protected:
    std::uint32_t blockSize;
    double sampleRate;
};

/// A TNWAudioBase that also knows its channel count.
class TNWAudioBaseM : public TNWAudioBase
{
public:
    explicit TNWAudioBaseM(TNWAudioConfig const& config);

    std::uint32_t getNumChannels() const noexcept { return numChannels; }

protected:
    std::uint32_t numChannels;
};

// MeterMessaging: the registry through which a DSP object's meter data reaches the editor.
//
// The DSP pushes records on the audio thread into one lock-free store per meter; the editor's
// product view registers consumer functions per meter; once per frame the editor's render thread
// calls dispatch, which hands every pending record to the consumers of its meter. A meter nobody
// listens to is never pushed (its enabled flag is clear), the closed flag keeps the DSP from
// pushing until the view has registered and opened the registry, and after an overflow only the
// newest record of each store is delivered.
//
// Keys are (meter, consumer slot) pairs, fixed at construction: meters 0 to meterCount - 1, slots
// 0 to 19 (this system uses slot 0 for every registration and push).
//
// Threads:
// - Audio thread: pushAudioBuffer, pushDataPoint, pushDataArray, isActive, isClosed. Lock-free,
//   allocation-free, no system call; never waits.
// - Any thread: hasRecordsWaiting, hasOverflowed (atomic reads).
// - Editor render thread: registerConsumer, detachAll, open, dispatch (one thread, so they never
//   overlap). registerConsumer allocates, and waits (yielding) until no push is in flight before
//   it frees a replaced store.
// - The destructor takes the mutex that dispatch holds, to switch the registry off.
#pragma once

#include "dsp/MeterData.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class MeterMessaging
{
public:
    using Consumer = std::function<void(MeterData const&)>;

    /// Consumer slots per meter.
    static constexpr std::uint32_t slotsPerMeter = 20;
    /// Records per store.
    static constexpr std::uint32_t defaultQueueLength = 46;

    /// Every key without a store, every enabled flag clear; closed and inactive.
    explicit MeterMessaging(std::uint32_t meterCount);
    ~MeterMessaging();
    MeterMessaging(MeterMessaging const&) = delete;
    MeterMessaging& operator=(MeterMessaging const&) = delete;

    /// Appends `consumer` for (meter, 0) after any already there, attaches a new store of
    /// `Record` records built with `recordSize` (channel count and sample capacity for
    /// SharedMeterTypes::TNWAudioBufferMeter<double>, nothing for DataPoint<float>, value capacity
    /// for DataArray<float>), replacing any previous store, and enables the meter. Render thread.
    /// Throws std::bad_alloc (nothing changed); a meter at or beyond meterCount is a caller error.
    template <typename Record, typename... Size>
    void registerConsumer(std::uint32_t meter, Consumer consumer, Size... recordSize)
    {
        assert(meter < meterCount);
        if (meter >= meterCount)
            return;
        attach(meter, std::make_unique<AtomicFIFODataStore<Record>>(queueLength, recordSize...), std::move(consumer));
    }

    /// Clears every enabled flag and removes every consumer; inactive and closed, no records waiting.
    /// The stores stay.
    void detachAll();
    /// Lets the DSP push.
    void open() noexcept { closed.store(false, std::memory_order_release); }
    /// Delivers the pending records of every store that has consumers, in registration order.
    void dispatch();

    /// Audio thread: copies min(numSamples, record capacity) samples per channel of `source` into
    /// the next record of `meter` (copyFrom's channel rule).
    void pushAudioBuffer(std::uint32_t meter, TNWAudioBuffer<double> const& source, std::uint32_t numSamples) noexcept;
    /// Audio thread: one chunk of a block part that the DSP runs in chunks, into one record for the
    /// whole part: a chunk that `continues` the part goes after the samples the earlier chunks put
    /// into the record (as many as the record holds), and the record is published with the chunk
    /// that `ends` the part. A part whose earlier chunks missed the record (the meter enabled or
    /// its store replaced meanwhile, or the store full) publishes nothing. continues false and
    /// ends true is pushAudioBuffer.
    void pushAudioBufferChunk(std::uint32_t meter, TNWAudioBuffer<double> const& source, std::uint32_t numSamples,
                              bool continues, bool ends) noexcept;
    /// Audio thread: one value.
    void pushDataPoint(std::uint32_t meter, float value) noexcept;
    /// Audio thread: min(count, record capacity) values.
    void pushDataArray(std::uint32_t meter, float const* values, std::uint32_t count) noexcept;

    /// Some consumer is registered since the last detach: worth preparing meter values.
    bool isActive() const noexcept { return active.load(std::memory_order_acquire); }
    /// Pushes are refused.
    bool isClosed() const noexcept { return closed.load(std::memory_order_acquire); }
    /// Some push found its store full since the last dispatch.
    bool hasOverflowed() const noexcept { return overflow.load(std::memory_order_acquire); }
    /// Some record was pushed since the last dispatch began, so the next one has work. Any thread:
    /// the editor's timer asks it to decide whether the meters need a frame.
    bool hasRecordsWaiting() const noexcept { return recordsWaiting.load(std::memory_order_acquire); }
    std::uint32_t getMeterCount() const noexcept { return meterCount; }
    std::uint32_t getQueueLength() const noexcept { return queueLength; }
    /// The store of (meter, slot), or null; for the render thread and tests.
    DataStore* storeOf(std::uint32_t meter, std::uint32_t slot = 0) const noexcept;

private:
    std::size_t keyIndex(std::uint32_t meter, std::uint32_t slot) const noexcept
    {
        return std::size_t(meter) * slotsPerMeter + slot;
    }
    void attach(std::uint32_t meter, std::unique_ptr<DataStore> store, Consumer consumer);

    /// Runs a push: counts it in flight, checks the flags, finds the store of the record type and
    /// a free record, and publishes what `fill` wrote.
    template <typename Record, typename Fill>
    void push(std::uint32_t meter, Fill&& fill) noexcept;

    /// A record that chunks of a block part are filling, unpublished: the store it is in (null:
    /// none) and the samples written. Audio thread only.
    struct OpenRecord
    {
        DataStore const* store = nullptr;
        std::uint32_t samples = 0;
    };

    std::uint32_t const meterCount;
    std::uint32_t const queueLength = defaultQueueLength;
    /// Per key: the store, replaced only by registerConsumer, freed only once no push is in flight.
    std::unique_ptr<std::atomic<DataStore*>[]> stores;
    /// Per key, in registration order. Render thread only.
    std::vector<std::vector<Consumer>> consumers;
    /// Per key: a consumer is registered, so the DSP should push.
    std::unique_ptr<std::atomic<bool>[]> enabled;
    /// Per meter.
    std::unique_ptr<OpenRecord[]> openRecords;
    /// Pushes between their first check and their last touch of a store.
    std::atomic<std::uint32_t> pushesInFlight{0};
    std::atomic<bool> overflow{false};
    std::atomic<bool> recordsWaiting{false};
    std::atomic<bool> active{false};
    std::atomic<bool> closed{true};
    std::mutex mutex;
};

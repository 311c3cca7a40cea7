// Meter records and the lock-free stores that carry them from the audio thread to the editor.
//
// The DSP publishes each meter value as a record of one of three kinds (SharedMeterTypes): a copy
// of an audio block, one value, or a short array of values. Each (meter, consumer slot) key of the
// meter registry (MeterMessaging) holds one AtomicFIFODataStore: a single-producer,
// single-consumer ring whose records are all built, buffers included, when the store is built, so
// that a push is a few index operations and one copy into a prepared record.
//
// Threads: one producer (the audio thread, through the registry's pushes) and one consumer (the
// editor's render thread, inside the registry's dispatch) per store. The producer touches only the
// record at the write index, the consumer only the one at the read index; the indices are atomics
// with acquire/release ordering, so records need no lock of their own.
#pragma once

#include "dsp/TNWAudioBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/// Root of the meter records. A consumer receives `MeterData const&` and finds the concrete type
/// with a dynamic cast.
class MeterData
{
public:
    virtual ~MeterData() = default;
};

namespace SharedMeterTypes
{
/// A copy of an audio block. The buffer is built with the channel count and per-channel capacity
/// the consumer gave at registration.
template <typename T>
class TNWAudioBufferMeter : public MeterData
{
public:
    TNWAudioBufferMeter(unsigned int numChannels, unsigned int capacity)
        : buffer(std::make_unique<TNWAudioBuffer<T>>(numChannels, capacity))
    {
    }
    /// Samples per channel the record can hold.
    unsigned int capacity() const noexcept { return buffer->length(); }

    std::unique_ptr<TNWAudioBuffer<T>> buffer;
    /// Valid samples per channel in `buffer`.
    std::uint32_t numSamples = 0;
};

/// One value.
template <typename T>
class DataPoint : public MeterData
{
public:
    T value = T(0);
};

/// A short array of values.
template <typename T>
class DataArray : public MeterData
{
public:
    explicit DataArray(unsigned int capacity_) : capacity(capacity_), values(std::make_unique<T[]>(capacity_)) {}

    /// Allocated length of `values`.
    std::uint32_t capacity;
    std::unique_ptr<T[]> values;
    /// Valid entries of `values`; 0 until the first push.
    std::uint32_t count = 0;
};
} // namespace SharedMeterTypes

/// Which record type a store holds, so that a push never writes a record of another type.
enum class MeterRecordKind : int
{
    audioBuffer,
    dataPoint,
    dataArray
};

template <typename Record>
struct MeterRecordKindOf;
template <>
struct MeterRecordKindOf<SharedMeterTypes::TNWAudioBufferMeter<double>>
{
    static constexpr MeterRecordKind value = MeterRecordKind::audioBuffer;
};
template <>
struct MeterRecordKindOf<SharedMeterTypes::DataPoint<float>>
{
    static constexpr MeterRecordKind value = MeterRecordKind::dataPoint;
};
template <>
struct MeterRecordKindOf<SharedMeterTypes::DataArray<float>>
{
    static constexpr MeterRecordKind value = MeterRecordKind::dataArray;
};

/// The consumer side of a store, as the registry's dispatch drains it.
class DataStore
{
public:
    explicit DataStore(MeterRecordKind kind_) : kind(kind_) {}
    virtual ~DataStore() = default;
    DataStore(DataStore const&) = delete;
    DataStore& operator=(DataStore const&) = delete;

    /// True when no record is unread.
    virtual bool isEmpty() const = 0;
    /// The oldest unread record; only meaningful when not empty.
    virtual MeterData const& front() const = 0;
    /// Releases the oldest unread record to the producer.
    virtual void pop() = 0;
    /// Unread records: a lower bound, since the two indices are read one after the other.
    virtual unsigned int available() const = 0;

    /// The record type the store holds.
    MeterRecordKind const kind;
};

/// Ring of `capacity` prepared records; one slot always stays empty to tell full from empty, so
/// at most capacity - 1 records are unread at any time.
template <typename Record>
class AtomicFIFODataStore final : public DataStore
{
public:
    /// capacity = queueLength when it is 3 or more, else 2. Every record is built with
    /// `recordArgs` (channel count and sample capacity, or value capacity). Allocates; throws
    /// std::bad_alloc.
    template <typename... Args>
    explicit AtomicFIFODataStore(unsigned int queueLength, Args const&... recordArgs)
        : DataStore(MeterRecordKindOf<Record>::value),
          capacity(queueLength >= 3 ? static_cast<std::int32_t>(queueLength) : 2)
    {
        records.reserve(static_cast<std::size_t>(capacity));
        for (std::int32_t i = 0; i < capacity; ++i)
            records.emplace_back(recordArgs...);
    }

    bool isEmpty() const override
    {
        return readIndex.load(std::memory_order_acquire) == writeIndex.load(std::memory_order_acquire);
    }
    MeterData const& front() const override { return records[readIndex.load(std::memory_order_relaxed)]; }
    void pop() override { readIndex.store(next(readIndex.load(std::memory_order_relaxed)), std::memory_order_release); }
    unsigned int available() const override
    {
        const std::uint32_t w = writeIndex.load(std::memory_order_acquire);
        const std::uint32_t r = readIndex.load(std::memory_order_acquire);
        if (w == r)
            return 0;
        return w > r ? w - r : w + static_cast<std::uint32_t>(capacity) - r;
    }

    /// Producer: the record to fill next, or null when the ring is full.
    Record* slotToFill() noexcept
    {
        const std::uint32_t w = writeIndex.load(std::memory_order_relaxed);
        if (next(w) == readIndex.load(std::memory_order_acquire))
            return nullptr;
        return &records[w];
    }
    /// Producer: makes the record returned by slotToFill visible to the consumer.
    void publish() noexcept
    {
        writeIndex.store(next(writeIndex.load(std::memory_order_relaxed)), std::memory_order_release);
    }

    std::int32_t getCapacity() const noexcept { return capacity; }

private:
    std::uint32_t next(std::uint32_t i) const noexcept
    {
        return i + 1 == static_cast<std::uint32_t>(capacity) ? 0 : i + 1;
    }

    std::int32_t const capacity;
    std::atomic<std::uint32_t> readIndex{0};
    std::atomic<std::uint32_t> writeIndex{0};
    std::vector<Record> records;
};

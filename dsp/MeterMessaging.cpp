#include "dsp/MeterMessaging.h"

#include <algorithm>
#include <thread>
#include <type_traits>

using SharedMeterTypes::DataArray;
using SharedMeterTypes::DataPoint;
using SharedMeterTypes::TNWAudioBufferMeter;

MeterMessaging::MeterMessaging(std::uint32_t meterCount_)
    : meterCount(meterCount_),
      stores(std::make_unique<std::atomic<DataStore*>[]>(std::size_t(meterCount_) * slotsPerMeter)),
      consumers(std::size_t(meterCount_) * slotsPerMeter),
      enabled(std::make_unique<std::atomic<bool>[]>(std::size_t(meterCount_) * slotsPerMeter)),
      openRecords(std::make_unique<OpenRecord[]>(meterCount_))
{
    const std::size_t keys = std::size_t(meterCount) * slotsPerMeter;
    for (std::size_t k = 0; k < keys; ++k)
    {
        stores[k].store(nullptr, std::memory_order_relaxed);
        enabled[k].store(false, std::memory_order_relaxed);
    }
    active.store(false, std::memory_order_release);
}

MeterMessaging::~MeterMessaging()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        active.store(false);
        closed.store(true);
    }
    const std::size_t keys = std::size_t(meterCount) * slotsPerMeter;
    for (std::size_t k = 0; k < keys; ++k)
        enabled[k].store(false);
    consumers.clear();
    for (std::size_t k = 0; k < keys; ++k)
        delete stores[k].exchange(nullptr);
}

void MeterMessaging::attach(std::uint32_t meter, std::unique_ptr<DataStore> store, Consumer consumer)
{
    const std::size_t key = keyIndex(meter, 0);
    consumers[key].push_back(std::move(consumer));

    // A push that passed the closed and enabled checks may still be writing into the old store.
    // Pushes count themselves in flight before they look for a store (sequentially consistent, as
    // is this exchange): once the count has been seen at 0 after the exchange, every later push
    // finds the new store, so the old one can go.
    DataStore* const old = stores[key].exchange(store.release());
    if (old != nullptr)
    {
        while (pushesInFlight.load() != 0)
            std::this_thread::yield();
        delete old;
    }

    enabled[key].store(true);
    active.store(true);
}

void MeterMessaging::detachAll()
{
    const std::size_t keys = std::size_t(meterCount) * slotsPerMeter;
    for (std::size_t k = 0; k < keys; ++k)
    {
        enabled[k].store(false);
        consumers[k].clear();
    }
    active.store(false);
    closed.store(true);
    recordsWaiting.store(false); // what the stores still hold goes to no one
}

DataStore* MeterMessaging::storeOf(std::uint32_t meter, std::uint32_t slot) const noexcept
{
    if (meter >= meterCount || slot >= slotsPerMeter)
        return nullptr;
    return stores[keyIndex(meter, slot)].load(std::memory_order_acquire);
}

void MeterMessaging::dispatch()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!active.load())
        return;
    // Cleared first: a record pushed while this dispatch runs marks the next one as having work.
    recordsWaiting.store(false);
    const bool overflowed = overflow.load();

    const std::size_t keys = std::size_t(meterCount) * slotsPerMeter;
    for (std::size_t key = 0; key < keys; ++key)
    {
        DataStore* const store = stores[key].load(std::memory_order_acquire);
        if (store == nullptr || consumers[key].empty())
            continue;
        // Only what was there at the start: records pushed meanwhile wait for the next dispatch.
        for (unsigned int k = store->available(); k > 0 && !store->isEmpty(); --k)
        {
            // After an overflow only the newest record of the backlog is worth showing.
            if (overflowed && store->available() != 1)
            {
                store->pop();
                continue;
            }
            for (Consumer const& consumer : consumers[key])
                consumer(store->front());
            store->pop();
        }
    }
    if (overflowed)
        overflow.exchange(false);
}

template <typename Record, typename Fill>
void MeterMessaging::push(std::uint32_t meter, Fill&& fill) noexcept
{
    struct InFlight
    {
        explicit InFlight(std::atomic<std::uint32_t>& c) : count(c) { count.fetch_add(1); }
        ~InFlight() { count.fetch_sub(1); }
        std::atomic<std::uint32_t>& count;
    } inFlight(pushesInFlight);

    if (closed.load(std::memory_order_acquire))
        return;
    if (meter >= meterCount)
        return;
    const std::size_t key = keyIndex(meter, 0);
    if (!enabled[key].load(std::memory_order_acquire))
        return;
    DataStore* const store = stores[key].load();
    // A store of another record type is no store for this push.
    if (store == nullptr || store->kind != MeterRecordKindOf<Record>::value)
        return;
    auto* const typed = static_cast<AtomicFIFODataStore<Record>*>(store);
    Record* const record = typed->slotToFill();
    if (record == nullptr)
    {
        overflow.exchange(true);
        return;
    }
    // A fill that takes the store as well decides whether the record is published now (a record
    // that chunks of a block part fill stays in the write slot until the last).
    if constexpr (std::is_invocable_v<Fill, DataStore const&, Record&>)
    {
        if (!fill(static_cast<DataStore const&>(*store), *record))
            return;
    }
    else
        fill(*record);
    typed->publish();
    recordsWaiting.store(true, std::memory_order_release);
}

void MeterMessaging::pushAudioBuffer(std::uint32_t meter, TNWAudioBuffer<double> const& source,
                                     std::uint32_t numSamples) noexcept
{
    push<TNWAudioBufferMeter<double>>(meter, [&](TNWAudioBufferMeter<double>& record) {
        // The record's size came from the editor's side: never copy more than it holds.
        const std::uint32_t n = std::min(numSamples, record.capacity());
        record.numSamples = n;
        record.buffer->copyFrom(source, n);
    });
}

void MeterMessaging::pushAudioBufferChunk(std::uint32_t meter, TNWAudioBuffer<double> const& source,
                                          std::uint32_t numSamples, bool continues, bool ends) noexcept
{
    if (meter >= meterCount)
        return;
    OpenRecord& open = openRecords[meter];
    OpenRecord const before = open;
    open = {};
    if (!continues && ends)
    {
        pushAudioBuffer(meter, source, numSamples);
        return;
    }
    push<TNWAudioBufferMeter<double>>(meter, [&](DataStore const& store, TNWAudioBufferMeter<double>& record) {
        std::uint32_t offset = 0;
        if (continues)
        {
            // The part's record is this store's write slot only while the same store holds it.
            if (before.store != &store)
                return false;
            offset = before.samples;
        }
        // The record's size came from the editor's side: never copy more than it holds.
        std::uint32_t const n = std::min(numSamples, record.capacity() - std::min(offset, record.capacity()));
        auto& into = *record.buffer;
        std::uint32_t const from = source.numChannels();
        std::uint32_t const channels = from == 1 ? into.numChannels() : std::min(into.numChannels(), from);
        if (n != 0)
            for (std::uint32_t c = 0; c < channels; ++c)
                std::copy_n(source.channel(from == 1 ? 0 : c), n, into.channel(c) + offset);
        record.numSamples = offset + n;
        if (ends)
            return true;
        open = {&store, offset + n};
        return false;
    });
}

void MeterMessaging::pushDataPoint(std::uint32_t meter, float value) noexcept
{
    push<DataPoint<float>>(meter, [&](DataPoint<float>& record) { record.value = value; });
}

void MeterMessaging::pushDataArray(std::uint32_t meter, float const* values, std::uint32_t count) noexcept
{
    push<DataArray<float>>(meter, [&](DataArray<float>& record) {
        const std::uint32_t n = std::min(count, record.capacity);
        record.count = n;
        std::copy(values, values + n, record.values.get());
    });
}

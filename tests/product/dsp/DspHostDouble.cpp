/*
 * Stands in for the real chain behind a TNWPublicDSP host, so that tests can steer how an engine
 * is built and destroyed and see what reaches it. A shared DoubleControl holds the gates, delays,
 * failure switches and counters; recordingFactory puts it into both factory functions, and each
 * RecordingDSP consults it on construction and destruction. The double's audio is a plain delay
 * plus the summed key, so expected output can be worked out by hand. SignalRecorder logs the
 * host's signals, while HostDriver feeds the host blocks in the order the processor uses.
 */
#include "tests/product/dsp/DspHostDouble.h"

#include "product/defs/TNWParameterTable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace tnwtest
{

void DoubleControl::closeGate()
{
    std::lock_guard<std::mutex> lock(mutex);
    gateClosed = true;
}

void DoubleControl::openGate()
{
    {
        // The flag changes under the mutex so that a thread between testing it and going to sleep
        // cannot miss the notification. The lock is released before notifying, so woken threads
        // need not wait for it.
        std::lock_guard<std::mutex> lock(mutex);
        gateClosed = false;
    }
    condition.notify_all();
}

void DoubleControl::passGate()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!gateClosed)
        return;
    // Counts arrivals at a closed gate and is not lowered on leaving, so it is a running total
    // rather than the number blocked now.
    ++waiting;
    condition.wait(lock, [this] { return !gateClosed; });
}

void DoubleControl::closeDestroyGate()
{
    std::lock_guard<std::mutex> lock(mutex);
    destroyGateClosed = true;
}

void DoubleControl::openDestroyGate()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        destroyGateClosed = false;
    }
    condition.notify_all();
}

void DoubleControl::passDestroyGate()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!destroyGateClosed)
        return;
    ++destroying;
    // Both gates share one mutex and one condition, so opening either wakes the waiters of both.
    // The predicate sends those whose own gate is still closed back to sleep.
    condition.wait(lock, [this] { return !destroyGateClosed; });
}

std::vector<std::thread::id> DoubleControl::destroyedOn() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return destructions;
}

void DoubleControl::recordDestruction()
{
    std::lock_guard<std::mutex> lock(mutex);
    destructions.push_back(std::this_thread::get_id());
}

// A factor of 0 selects the host-rate latency and failure switch, any other the oversampled ones.
// The delay reads the member control because control_ has been moved from by then, which relies on
// control being declared before delay.
RecordingDSP::RecordingDSP(HostConfig const& config, unsigned int factor, std::shared_ptr<DoubleControl> control_)
    : TNWAbstractDSP(config, factor, parameterSpecs.data(), parameterCount, 1, 1, nullptr, nullptr),
      control(std::move(control_)),
      delay(factor == 0 ? control->hostRateLatency : control->oversampledLatency)
{
    control->passGate();
    if (int const ms = control->buildMilliseconds.load(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    // Read after the gate and the sleep, so a test can hold a build and still decide whether it
    // fails. A throwing constructor runs no destructor of this class, so a refused build appears
    // in neither built nor destroyed.
    if (factor == 0 ? control->failHostRate.load() : control->failOversampled.load())
        throw std::runtime_error("RecordingDSP: refused");
    setLatency(delay);
    // The extra blockSize makes each ring longer than the delay; at equal lengths the read and
    // write slots would coincide and the delay would vanish.
    lines.assign(numOutputChannels, std::vector<float>(delay + blockSize, 0.0f));
    ++control->built;
}

RecordingDSP::~RecordingDSP()
{
    control->passDestroyGate();
    control->recordDestruction();
    ++control->destroyed;
}

void RecordingDSP::process(TNWAudioBuffer<float> const& input, TNWAudioBuffer<float>& output,
                           TNWAudioBuffer<float> const* sidechain, unsigned int n, bool sidechainActive)
{
    if (!sawBlock)
    {
        // Keeps the parameter slots as the first block after construction or reset finds them;
        // later blocks leave the copy alone.
        std::copy_n(parameterSlots.begin(), firstBlockSlots.size(), firstBlockSlots.begin());
        sawBlock = true;
    }
    lastSidechainActive = sidechainActive;
    std::size_t const size = lines.empty() ? 0 : lines[0].size();
    for (unsigned int i = 0; i < n; ++i)
    {
        float key = 0.0f;
        if (sidechain != nullptr)
            for (unsigned int c = 0; c < sidechain->numChannels(); ++c)
            {
                // The key is summed over its channels and added undelayed to every output,
                // whatever sidechainActive says; that flag is only recorded.
                key += sidechain->channel(c)[i];
                sidechainPeak = std::max(sidechainPeak, std::fabs(sidechain->channel(c)[i]));
            }
        std::size_t const write = (position + i) % size;
        // Adding size before subtracting delay keeps the unsigned sum from wrapping. With delay 3
        // and size 7, the sample written to slot 0 at i = 0 is read at i = 3, as (3 + 7 - 3) % 7 =
        // 0.
        std::size_t const read = (position + i + size - delay) % size;
        for (unsigned int c = 0; c < numOutputChannels; ++c)
        {
            // Outputs beyond the last input channel repeat that channel, so a mono input feeds
            // both sides of a stereo output.
            float const x = input.channel(std::min(c, input.numChannels() - 1))[i];
            // Written before the read below, so a delay of 0 passes the current sample straight
            // through.
            lines[c][write] = x;
            output.channel(c)[i] = lines[c][read] + key;
        }
    }
    if (size != 0)
        position = static_cast<unsigned int>((position + n) % size);
}

void RecordingDSP::reset()
{
    // The write position stays where it is: with every slot at zero, the starting point makes no
    // difference.
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    sawBlock = false;
    TNWAbstractDSP::reset();
}

void RecordingDSP::resetMeters() { ++control->resetMetersCalls; }

void SignalRecorder::listen(TNWPublicDSP& host_)
{
    // Set before connecting, because onLatencyChanged reads the latency through this pointer.
    host = &host_;
    host_.latencyChanged.connect(&SignalRecorder::onLatencyChanged, this);
    host_.dspChanged.connect(&SignalRecorder::onDspChanged, this);
}

void SignalRecorder::onLatencyChanged()
{
    events.emplace_back("latency");
    threads.push_back(std::this_thread::get_id());
    // Read inside the signal, so it is the latency a listener would see at that moment. Events and
    // threads grow together, whereas latencies has entries for latency events only.
    latencies.push_back(host->getLatencySamples());
}

void SignalRecorder::onDspChanged()
{
    events.emplace_back("dsp");
    threads.push_back(std::this_thread::get_id());
}

std::shared_ptr<DoubleControl> makeControl(unsigned int hostRateLatency, unsigned int oversampledLatency)
{
    auto control = std::make_shared<DoubleControl>();
    control->hostRateLatency = hostRateLatency;
    control->oversampledLatency = oversampledLatency;
    return control;
}

TNWPublicDSP::DSPFactory recordingFactory(std::shared_ptr<DoubleControl> control)
{
    return {
        [control](TNWAbstractDSP::HostConfig const& config, unsigned int factor) -> std::shared_ptr<TNWAbstractDSP> {
            return std::make_shared<RecordingDSP>(config, factor, control);
        },
        [control](TNWAbstractDSP::HostConfig const&, unsigned int factor) {
            // As the double reports it: oversampled, made a whole number of host samples.
            unsigned int const own = factor == 0 ? control->hostRateLatency : control->oversampledLatency;
            // Rounds up to a multiple of the factor: 10 at factor 4 gives 10 + 4 - 2 = 12, while
            // 12 stays 12. Testing the factor first keeps 0 out of the modulo.
            return factor >= 2 && own % factor != 0 ? own + factor - own % factor : own;
        }};
}

// Throws std::bad_cast if the active DSP is not a RecordingDSP. The reference does not keep the
// double alive, so fetch it again after the host may have swapped engines.
RecordingDSP& activeDouble(TNWPublicDSP& host) { return dynamic_cast<RecordingDSP&>(*host.getActiveDSP()); }

TNWAbstractDSP::HostConfig hostConfig(double rate, int maxBlock, int in, int out, int sidechain)
{
    TNWAbstractDSP::HostConfig config;
    config.maxBlockSize = maxBlock;
    config.sampleRate = rate;
    config.numInputChannels = in;
    config.numOutputChannels = out;
    config.numSidechainChannels = sidechain;
    config.inputLayoutIndex = in == 1 ? 0 : 1;
    config.outputLayoutIndex = out == 1 ? 0 : 1;
    // No sidechain is marked by -1, as 0 already means one channel.
    config.sidechainLayoutIndex = sidechain == 0 ? -1 : (sidechain == 1 ? 0 : 1);
    config.inputChannelTypes.assign(std::size_t(in), 0);
    return config;
}

HostDriver::HostDriver(TNWPublicDSP& host_, unsigned int inChannels, unsigned int sidechainChannels)
    : host(host_),
      in(inChannels, unsigned(host_.getHostConfig().maxBlockSize)),
      out(unsigned(host_.getHostConfig().numOutputChannels), unsigned(host_.getHostConfig().maxBlockSize)),
      sc(std::max(sidechainChannels, 1u), unsigned(host_.getHostConfig().maxBlockSize))
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
        parameters[i] = parameterSpecs[i].defaultValue;
}

void HostDriver::run(std::vector<std::vector<float>> const& input, std::vector<std::vector<float>>& output,
                     std::size_t offset, unsigned int n, std::vector<std::vector<float>> const* sidechain,
                     bool sidechainActive)
{
    // The block length n must fit the host's maximum block size, which sized these buffers.
    // Without a sidechain argument, the key buffer keeps what it last held.
    for (unsigned int c = 0; c < in.numChannels(); ++c)
        std::copy_n(input[c].begin() + std::ptrdiff_t(offset), n, in.channel(c));
    if (sidechain != nullptr)
        for (unsigned int c = 0; c < sc.numChannels(); ++c)
            std::copy_n((*sidechain)[c].begin() + std::ptrdiff_t(offset), n, sc.channel(c));
    // As the processor does: the block has begun before its parameters go over.
    host.blockStarting();
    bool const repeatHq = !host.isHQRequestSettled();
    for (int i = 0; i < parameterCount; ++i)
    {
        float const value = parameters[std::size_t(i)];
        // With changesOnly set, a value goes over only if it differs from the last one handed,
        // except on the first run, when all go. The HQ mode is also repeated unchanged while the
        // host reports its request as unsettled.
        bool const goes =
            !changesOnly || !handedAny || value != handed[std::size_t(i)] || (i == int(param::hqMode) && repeatHq);
        if (goes)
            host.setParameter(i, value, TNWAbstractDSP::ParameterTransform::none);
        handed[std::size_t(i)] = value;
    }
    handedAny = true;
    host.processBlock(in, out, sc, n, sidechainActive);
    for (unsigned int c = 0; c < out.numChannels(); ++c)
        std::copy_n(out.channel(c), n, output[c].begin() + std::ptrdiff_t(offset));
}

std::vector<std::vector<float>> HostDriver::render(std::vector<std::vector<float>> const& input, unsigned int part,
                                                   std::vector<std::vector<float>> const* sidechain,
                                                   bool sidechainActive)
{
    std::size_t const length = input[0].size();
    std::vector<std::vector<float>> output(out.numChannels(), std::vector<float>(length, 0.0f));
    // The last part takes the remainder: 1000 samples in parts of 300 run as 300, 300, 300 and
    // 100. A part of 0 would never advance.
    for (std::size_t offset = 0; offset < length; offset += part)
    {
        unsigned int const n = unsigned(std::min<std::size_t>(part, length - offset));
        run(input, output, offset, n, sidechain, sidechainActive);
    }
    return output;
}

} // namespace tnwtest

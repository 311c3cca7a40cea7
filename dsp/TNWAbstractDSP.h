// TNWAbstractDSP: the polymorphic base of every DSP object. It holds what every DSP object needs
// and the DSP host relies on: the host configuration and the sizes and rates derived from it for
// the DSP's own rate (the host rate, or oversampled), one parameter slot per parameter with
// per-block change flags, the transport state, the resetter every building block registers with,
// five ready-made audio configurations, the meter registry, the host meter values, the latency and
// the child DSP objects.
//
// Per block: setters (any order) -> beginBlock -> process (and processPostDownsample on the
// oversampled path) -> endBlock. Flags raised by setters stay visible to process and are cleared
// by endBlock; the values stay.
//
// Threads: built on one thread, then used only on the audio thread (setters, block calls, reset),
// and released by the DSP host. Setters, beginBlock, endBlock, reset and getLatencySamples
// allocate nothing and take no lock; the only cross-thread read is the meter registry's active
// flag (an atomic) in beginBlock.
#pragma once

#include "dsp/MeterMessaging.h"
#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWLatencySanitizer.h"
#include "dsp/TNWResettable.h"
#include "dsp/params/TNWParameterRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// A parameter object of the framework; only passed through to onLinkedParameterChange.
class RivetMetaParameter;

class TNWAbstractDSP
{
public:
    /// The host's configuration, filled by the audio processor, which compares two of them field
    /// by field (the rate as a double, the channel types element by element and in length) to
    /// decide whether a new DSP host is needed.
    struct HostConfig
    {
        std::int32_t maxBlockSize = 0;               ///< largest block the host will pass
        double sampleRate = 0.0;                     ///< host rate, Hz
        std::int32_t numInputChannels = 0;           ///< main input channels
        std::int32_t numOutputChannels = 0;          ///< main output channels
        std::int32_t numSidechainChannels = 0;       ///< 0 without sidechain
        std::int32_t inputLayoutIndex = -1;          ///< channel-layout index of the main input; -1 unknown or absent
        std::int32_t outputLayoutIndex = -1;         ///< channel-layout index of the main output
        std::int32_t sidechainLayoutIndex = -1;      ///< channel-layout index of the sidechain input
        std::vector<std::int32_t> inputChannelTypes; ///< channel-type code of each main input channel
        std::int32_t wrapperType = 0;                ///< plug-in wrapper type, 1 to 8, else 0

        /// The longest stretch of a host block that a DSP object processes in one call, host
        /// samples. A longer block runs as consecutive chunks of it, so that every buffer sized by
        /// the block is sized by the chunk and an instance's memory stays the same whatever
        /// maximum block the host asks for.
        static constexpr std::int32_t maxChunkLength = 512;
        /// The chunk length for this configuration: the maximum block, at most maxChunkLength (0
        /// for none).
        std::int32_t chunkLength() const noexcept
        {
            return maxBlockSize < 0 ? 0 : (maxBlockSize < maxChunkLength ? maxBlockSize : maxChunkLength);
        }

        bool operator==(HostConfig const&) const = default;
    };

    /// One parameter's plain value and what happened to it during the current block.
    struct ParameterSlot
    {
        float value = 0.0f;    ///< current plain value
        float previous = 0.0f; ///< value at the end of the last block, or before the latest change
        bool changed = false;  ///< some change in this block
        bool rose = false;     ///< some change in this block went upwards
        bool fell = false;     ///< some change in this block went downwards
    };

    /// A boolean with the same per-block bookkeeping as a parameter slot.
    struct TrackedFlag
    {
        bool value = false;
        bool previous = false;
        bool changed = false;
        bool rose = false; ///< became true in this block
        bool fell = false; ///< became false in this block

        /// A different v becomes the value; an equal one changes nothing.
        void update(bool v) noexcept;
        /// Clears the block's flags; previous = value.
        void endBlock() noexcept;
    };

    /// Value transform and plain-to-normalised conversion: float(parameter index, value).
    using ParameterFunction = std::function<float(unsigned int, float)>;

    /// How setParameter takes a value: as given, or first through transformParameter.
    enum class ParameterTransform
    {
        none,
        apply
    };

    virtual ~TNWAbstractDSP();
    TNWAbstractDSP(TNWAbstractDSP const&) = delete;
    TNWAbstractDSP& operator=(TNWAbstractDSP const&) = delete;

    /// 64-bit processing: not implemented; throws std::runtime_error
    /// "Unimplemented 64-bit process function!".
    virtual void processDouble(TNWAudioBuffer<double> const& input, TNWAudioBuffer<double>& output,
                               TNWAudioBuffer<double> const* sidechain, unsigned int numSamples, bool sidechainActive);
    /// One block of numSamples at the DSP's own rate. `sidechain` is null without sidechain
    /// channels.
    virtual void process(TNWAudioBuffer<float> const& input, TNWAudioBuffer<float>& output,
                         TNWAudioBuffer<float> const* sidechain, unsigned int numSamples, bool sidechainActive) = 0;
    /// Called by the host at the host rate after the down-converter. Does nothing here.
    virtual void processPostDownsample(TNWAudioBuffer<float>& output, unsigned int numSamples);
    /// Resets every registered building block in registration order, then onPlaybackStarted,
    /// then the children.
    virtual void reset();
    /// Called by the host when Reset Meters rises. Does nothing here.
    virtual void resetMeters();
    /// A parameter link's reaction (kind 3). Does nothing here.
    virtual void onLinkedParameterChange(RivetMetaParameter& target, RivetMetaParameter& source);
    /// Own latency plus the children's, depth first, samples at the DSP's own rate.
    virtual unsigned int getLatencySamples() const;
    /// Before process: follows the meter registry's active flag, reports a playback start: the
    /// transport's start (offline too), and the start of an offline render, so that a bounce from
    /// a position sounds as playback from it did.
    virtual void beginBlock();
    /// After the block: clears the block's flags.
    virtual void endBlock();
    /// Playback has just started, an offline render has just begun, or the object was reset.
    /// Does nothing here.
    virtual void onPlaybackStarted();
    /// Whether the next block's output can depend on the sidechain (read after the block's
    /// parameters are handed over, before process). While it cannot, the host may pass silence
    /// in its place instead of converting it. True here.
    virtual bool listensToSidechain() const;

    /// Stores a new plain value into slot `index` (below numParameters). An equal value changes
    /// nothing (an unordered comparison, NaN, counts as a change). With ParameterTransform::apply
    /// the value first goes through transformParameter; an empty one throws
    /// std::bad_function_call and the slot is left as it was.
    void setParameter(unsigned int index, float value, ParameterTransform transform);
    /// Transport: stored here, then passed on to every child in order.
    void setPpqPositionAndBpm(double ppq, double bpm);
    void setIsPlaying(bool playing);
    void setTimeInSeconds(double seconds);
    void setNonRealtime(bool nonRealtime);
    void setFrameRate(int code);

    /// Where the next process call stands in the block part the DSP host was handed: whether it
    /// carries on the part the last call began (a long part runs in chunks) and whether it ends
    /// the part. A meter that reports once per block part gathers over the chunks and reports
    /// with the last, so that a long block reports what it did in one call. Before each call,
    /// by the DSP host; a part of one call (false, true) unless set. Audio thread.
    void setChunkPosition(bool continuesPart, bool endsPart) noexcept
    {
        chunkContinuesPart = continuesPart;
        chunkEndsPart = endsPart;
    }

    /// Takes over from the object this one replaces (the DSP host's switch): a copy of all its
    /// parameter slots, each then marked changed so that the next block re-derives every
    /// parameter-driven value, and its transport state (position and tempo with the tempo flag,
    /// playing state with its flags, time, frame rate, non-realtime flag and a render's start not
    /// yet reported). Both objects have the same parameter count. Allocates nothing.
    void takeOverStateFrom(TNWAbstractDSP const& previous) noexcept;

    std::vector<ParameterSlot> const& getParameterSlots() const noexcept { return parameterSlots; }
    /// Values the derived class publishes each block for the host.
    std::vector<float> const& getHostMeterValues() const noexcept { return hostMeterValues; }
    /// The delay that aligns an oversampled latency to a whole number of host samples; null
    /// unless setLatency needed one. The DSP host pushes each output block at the DSP's rate
    /// through it.
    TNWLatencySanitizer<float>* getLatencySanitizer() const noexcept { return latencySanitizer.get(); }

    // Fixed at construction.
    HostConfig const hostConfig;
    std::uint32_t const oversamplingFactor; ///< F as given; 0 = not oversampled
    std::uint32_t const blockSize;          ///< maxBlockSize x F', F' = F or 1 when F = 0
    double const sampleRate;                ///< host rate x F': the DSP's own rate, Hz
    std::uint32_t const numInputChannels;
    std::uint32_t const numOutputChannels;
    std::uint32_t const numSidechainChannels;
    std::uint32_t const hostBlockSize; ///< blockSize / F when F != 0, else blockSize
    double const hostSampleRate;       ///< sampleRate / F when F != 0, else the host rate
    std::uint32_t const numParameters;
    bool const isOversampled; ///< F != 0
    /// Registry of every building block of this object.
    std::shared_ptr<TNWResetter> const resetter;
    TNWAudioConfig const configMain;   ///< blockSize, sampleRate, max(input, output) channels
    TNWAudioConfig const configInput;  ///< blockSize, sampleRate, input channels
    TNWAudioConfig const configMono;   ///< blockSize, sampleRate, 1 channel
    TNWAudioConfig const configStereo; ///< blockSize, sampleRate, 2 channels
    TNWAudioConfig const configHost;   ///< hostBlockSize, hostSampleRate, max(input, output) channels
    /// The meter registry (20 consumer slots per meter, 46 records per store).
    std::shared_ptr<MeterMessaging> const meterMessaging;

protected:
    /// Called first by the derived constructor. `specs` holds numParameters records; each slot
    /// starts at its record's defaultValue, reported as changed. Either function may be empty.
    TNWAbstractDSP(HostConfig const& config, unsigned int oversamplingFactor, TNWParameterSpec const* specs,
                   unsigned int numParameters, unsigned int numHostMeterValues, unsigned int numMeters,
                   ParameterFunction transformParameter, ParameterFunction normaliseParameter);

    /// Called by DSP constructors with the object's own latency in samples at its own rate. With
    /// F >= 2 and (samples + getLatencySamples()) not a multiple of F, a sanitizer delaying the
    /// output by the F - r samples missing to the next multiple (r the remainder) replaces any
    /// earlier one and those samples are added. The first call stores the latency; later calls
    /// leave it as it is.
    void setLatency(unsigned int samples);

    ParameterFunction transformParameter;
    /// Stored for the derived class; the base never calls it.
    ParameterFunction normaliseParameter;
    std::vector<ParameterSlot> parameterSlots;
    /// Some slot changed since the last endBlock (or was built or taken over): endBlock clears
    /// the slots' flags only then.
    bool slotsChanged = true;
    std::vector<float> hostMeterValues;

    std::uint32_t latencySamples = 0; ///< own latency at the DSP's own rate
    bool latencySet = false;          ///< latencySamples has been stored

    double ppqPosition = 0.0; ///< host position in quarter notes
    double bpm = 0.0;         ///< host tempo
    bool tempoChanged = true; ///< the last setPpqPositionAndBpm brought a different tempo
    TrackedFlag isPlaying;    ///< host transport playing
    double timeInSeconds = 0.0;
    std::int32_t frameRate = 0; ///< host frame-rate code
    TrackedFlag meteringActive; ///< follows the meter registry's active flag
    bool isNonRealtime = false; ///< the host renders offline
    /// The host has turned to offline rendering since the last beginBlock.
    bool renderStarting = false;

    /// The position of the current process call in its block part (setChunkPosition).
    bool chunkContinuesPart = false;
    bool chunkEndsPart = true;

    /// Child DSP objects; they follow the transport, the block protocol and reset.
    std::vector<std::shared_ptr<TNWAbstractDSP>> children;
    /// Built by setLatency when needed; declared last so that it leaves the resetter first.
    std::unique_ptr<TNWLatencySanitizer<float>> latencySanitizer;
};

// A small LV2 host on lilv: loads one installed plug-in by URI, connects every port and runs it
// block by block. Nothing in it is specific to one plug-in, so the render tool, the tests and the
// benchmarks run ours and other makers' plug-ins through the same code.
//
// What the host offers, beyond what lilv-utils' hosts do (JUCE's LV2s need all of it):
// - features urid:map and urid:unmap, options:options (bufsz:minBlockLength, maxBlockLength,
//   nominalBlockLength as atom:Int, param:sampleRate as atom:Float), bufsz:boundedBlockLength and a
//   log that writes to stderr;
// - every port connected: audio inputs split into the main inputs and the sidechain inputs (a port
//   with lv2:isSideChain, or one in another port group than the first audio input), audio outputs,
//   control ports at their defaults (or a value set by symbol), each atom input a fresh sequence per
//   block and each atom output its full capacity (type Chunk) before each run;
// - parameters as patch properties (a patch:Set with an atom:Float value at frame 0 of the next
//   block), which is how JUCE 7's LV2 wrapper exposes them;
// - MIDI messages and the transport (a time:Position) in the same input sequence (or the transport
//   alone where Ardour sends it on an audio track: sendTransportAsArdour), the sidechain
//   inputs connected or left unconnected, and the patch:Set messages the plug-in writes back;
// - what a UI host needs: the instance handle (instance-access), the URID map and the plug-in's
//   X11 UI.
//
// Threads: everything on one thread, except the UI host's reads (instance handle, URID map, UI),
// which any thread may make. run() and what queues work for it never allocate or lock.
#pragma once

#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace HaldenLv2
{
/// What the host throws on a plug-in that cannot be found or run.
struct HostError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// The plug-ins lilv finds on its search path (LV2_PATH or the default folders), read once. Hosts
/// built on one world share it, so that many instances in one process (a memory measurement) do not
/// each hold their own copy of every plug-in's data. Not thread-safe: build hosts on one thread.
class World
{
public:
    World();
    ~World();
    World(World const&) = delete;
    World& operator=(World const&) = delete;

    /// Whether `uri` names a plug-in of this world.
    bool has(std::string const& uri) const;

private:
    friend class Host;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

class Host
{
public:
    /// Loads `uri` at `sampleRate` for blocks of at most `maxBlock` samples and activates it.
    /// `controls` sets input control ports by symbol. Throws HostError when the plug-in is not
    /// installed (lilv's search path: LV2_PATH or the default folders) or will not instantiate.
    /// `runLimit`, when larger than `maxBlock`, lets run() pass blocks up to that length although
    /// the plug-in was told `maxBlock`: a host that breaks the bound, for tests.
    Host(std::string const& uri, double sampleRate, std::uint32_t maxBlock,
         std::map<std::string, float> const& controls = {}, std::uint32_t runLimit = 0);
    /// The same on a world shared with other hosts (kept alive as long as this host).
    Host(std::shared_ptr<World> world, std::string const& uri, double sampleRate, std::uint32_t maxBlock,
         std::map<std::string, float> const& controls = {}, std::uint32_t runLimit = 0);
    ~Host();
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;

    std::string const& uri() const;
    /// The plug-in's bundle folder as lilv found it.
    std::string const& bundlePath() const;
    double sampleRate() const;
    std::uint32_t maxBlock() const;

    std::size_t mainInputCount() const;
    std::size_t sidechainInputCount() const;
    std::size_t outputCount() const;
    /// Buffers of maxBlock samples that run() reads and writes. The sidechain buffers start silent.
    float* mainInput(std::size_t channel);
    float* sidechainInput(std::size_t channel);
    float const* output(std::size_t channel) const;

    /// Queues a patch:Set of `propertyUri` to `value` (atom:Float) at frame 0 of the next run().
    void setProperty(std::string const& propertyUri, float value);
    /// Sets an input control port by symbol; false when the plug-in has no such port.
    bool setControl(std::string const& symbol, float value);
    /// Tells the plug-in whether the host renders offline (faster or slower than real time, every
    /// block awaited) through its input port designated lv2:freeWheeling; false when it has none.
    bool setFreeWheeling(bool offline);
    /// Queues a three-byte MIDI message at `frame` of the next run(); the messages of one run
    /// must be queued in frame order. At most 1024 per run; more are dropped (false).
    bool queueMidi(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    /// Queues the transport as a time:Position at frame 0 of the next run().
    void queueTransport(bool playing, double beatsPerMinute, double beat, std::int64_t frame);
    /// Where the transport goes: with the parameter changes and MIDI into the first atom input
    /// (false, as after construction), or, as Ardour sends it on a track without MIDI, only into
    /// an atom input that takes time:Position and not MIDI, and nowhere when the plug-in has none
    /// (true). Between runs.
    void sendTransportAsArdour(bool ardour);
    /// Connects the sidechain inputs to their buffers (true, as after construction) or leaves
    /// them unconnected (false). Between runs.
    void connectSidechain(bool connected);
    /// Connects each output to the main input buffer of its channel (true: the plug-in processes
    /// in place, as hosts may ask of one that allows it; output() then reads that buffer) or to an
    /// output buffer of its own (false, as after construction). Between runs.
    void processInPlace(bool inPlace);
    /// Called right before and right after the plug-in's run function, so that only the plug-in's
    /// own work lies between them (a probe marks the thread there). Null for none.
    void setRunHooks(void (*enter)(), void (*leave)());
    /// patch:Set messages the plug-in has written to its outputs so far.
    std::uint64_t outputSetCount() const;
    /// The value of the latest patch:Set of `propertyUri` the plug-in wrote, and how many it wrote;
    /// false when it wrote none.
    bool outputValue(std::string const& propertyUri, float& value, std::uint64_t& count) const;
    /// The label (rdfs:label) the plug-in's data gives a property or other resource, or "".
    std::string labelOf(std::string const& resourceUri) const;

    /// Runs one block of n <= maxBlock samples. Never allocates. Throws HostError while the
    /// instance is not active.
    void run(std::uint32_t n);
    /// Deactivates the instance, as a host does when it stops processing (after a run, before a
    /// reconfiguration). No run() until activate().
    void deactivate();
    /// Activates the instance again; LV2 asks a plug-in to start afresh there (as after
    /// instantiation, where the constructor activates it). Nothing when it is active.
    void activate();
    /// The value of the output port designated lv2:latency, if the plug-in has one (read after a run).
    std::optional<float> latency() const;

    /// Whether `uri` names a plug-in lilv can find.
    static bool isInstalled(std::string const& uri);

    /// The plug-in's X11 UI as its data describes it.
    struct UiInfo
    {
        std::string uri;
        std::string binaryPath;
        std::string bundlePath;
    };
    /// The first X11 UI of the plug-in, if it has one.
    std::optional<UiInfo> x11Ui() const;
    /// The instance's handle (what a UI gets through instance-access).
    void* instanceHandle() const;
    /// The host's URID map, for a UI of this instance.
    LV2_URID_Map* uridMap();

    /// One value a plug-in stores through its state interface: the URIs of its key and type, and
    /// its bytes.
    struct StateValue
    {
        std::string key, type;
        std::vector<char> bytes;
    };
    /// The values the plug-in's state interface saves (none when it has no state interface).
    std::vector<StateValue> saveState();
    /// Offers `values` to the plug-in's state restore (a key it asks for that is not among them is
    /// not found) and returns the LV2_State_Status it returns; LV2_STATE_ERR_NO_FEATURE when it has
    /// no state interface.
    int restoreState(std::vector<StateValue> const& values);
    /// Writes the plug-in's state (what its state interface saves, not its control ports) as an
    /// LV2 state bundle into `folder` (made if missing): manifest.ttl and state.ttl, as lilv writes
    /// them for a host's project or a user preset. Throws HostError when it cannot.
    void saveStateBundle(std::string const& folder);
    /// Restores the LV2 state file at `path` (the state.ttl of a bundle saveStateBundle wrote, or
    /// another host's state of this plug-in) through lilv, as a host loading a project does. Throws
    /// HostError when the file cannot be read or holds the state of another plug-in; a state the
    /// plug-in refuses is the plug-in's to report (LV2 hosts do not hear of it through lilv).
    void restoreStateFile(std::string const& path);

    /// A preset the plug-in's data lists for it (a pset:Preset that applies to it).
    struct Preset
    {
        std::string uri, label;
    };
    /// The presets lilv finds for the plug-in, in the order it lists them.
    std::vector<Preset> presets() const;
    /// Applies preset `presetUri` as a host does when the user chooses it: loads its state from the
    /// data (port values and the values for the state interface) and restores it into the instance.
    /// False when lilv finds no state for it.
    bool applyPreset(std::string const& presetUri);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/// CPU time of the calling thread in seconds (the thread CPU clock).
double threadCpuSeconds();
/// Flush-to-zero and denormals-are-zero on the calling thread, as hosts set them for processing.
void setFlushDenormalsToZero();
} // namespace HaldenLv2

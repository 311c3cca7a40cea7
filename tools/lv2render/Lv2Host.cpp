/*
 * Loads an LV2 plug-in through lilv and runs it block by block, feeding it audio, control values,
 * parameter messages, MIDI and transport, and reading back its outputs. Construction finds the
 * plug-in, maps the URIDs, creates the instance and connects the ports, in that order, before
 * activation. Queued messages wait until the next run(), which forges them into the atom inputs,
 * calls the plug-in and then collects the patch:Set values it wrote. The plug-in holds raw
 * pointers into the host's buffers and features, so these keep their addresses for as long as the
 * instance lives. State, presets and UI lookup work on the same instance and the same URID table.
 */
#include "tools/lv2render/Lv2Host.h"

#include "vector/TNWDispatch.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>

namespace HaldenLv2
{
namespace
{
// URIs map to consecutive numbers from 1. Plug-ins map while they are instantiated and, in
// principle, from any thread, so the table is locked; the host itself maps only outside run().
class UridTable
{
public:
    // A linear search whose result is the position plus one: the first URI gets 1, and 0 stays
    // free as the value LV2 reserves for "no URID".
    LV2_URID map(char const* uri)
    {
        // One lock spans the search and the append; otherwise two threads could add the same URI
        // twice under different numbers.
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return LV2_URID(i + 1);
        uris.emplace_back(uri);
        return LV2_URID(uris.size());
    }
    char const* unmap(LV2_URID id)
    {
        std::lock_guard lock(mutex);
        // Zero and numbers not yet handed out give null, which callers must check.
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

private:
    std::mutex mutex;
    std::vector<std::string> uris;
};

int logVprintf(LV2_Log_Handle, LV2_URID, char const* fmt, va_list args) { return std::vfprintf(stderr, fmt, args); }

// The variadic form the log feature requires; it forwards to the va_list form so that both write
// to stderr alike.
int logPrintf(LV2_Log_Handle handle, LV2_URID type, char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int const r = logVprintf(handle, type, fmt, args);
    va_end(args);
    return r;
}

// Atom buffers: large enough for a patch:Set of every parameter of a big plug-in at once.
constexpr std::size_t atomCapacity = 65536;

// lilv nodes freed with the scope that made them.
struct Node
{
    // Owned by this object, which is why copying is deleted: two copies would free the same node
    // twice.
    LilvNode* node;
    Node(LilvWorld* world, char const* uri) : node(lilv_new_uri(world, uri)) {}
    ~Node() { lilv_node_free(node); }
    Node(Node const&) = delete;
    Node& operator=(Node const&) = delete;
    operator LilvNode const*() const { return node; }
};

// One atom port and its storage. The plug-in is connected to the buffer's data, so the buffer must
// not be resized after connectPorts(); moving the struct leaves that data where it is.
struct AtomPort
{
    std::uint32_t index;
    bool isInput;
    /// An input that takes time:Position and not MIDI (Ardour's transport input on an audio track).
    bool positionOnly;
    std::vector<std::uint64_t> buffer; // 64-bit words: atoms are 8-byte aligned
};

// A parameter change waiting for the next run(), where it is sent as a patch:Set at frame 0.
struct PendingSet
{
    LV2_URID property;
    float value;
};

// A short message waiting for the next run(). The frame counts from the start of that block, and
// three bytes are sent whatever the status.
struct PendingMidi
{
    std::uint32_t frame;
    std::uint8_t bytes[3];
};

// A single slot and not a queue: a second position queued before run() replaces the first.
struct PendingTransport
{
    bool queued = false;
    bool playing = false;
    double beatsPerMinute = 120.0;
    double beat = 0.0;
    std::int64_t frame = 0;
};

// patch:Set values the plug-in wrote, by property URID (the table maps from 1 upwards).
constexpr std::size_t observedLimit = 4096;
// Also the capacity reserved for the queue, so adding messages up to this number does not
// reallocate it.
constexpr std::size_t midiLimit = 1024;
} // namespace

struct World::Impl
{
    LilvWorld* world = nullptr;
    // The world stays null if the path handling throws before lilv_world_new(), hence the test.
    ~Impl()
    {
        if (world)
            lilv_world_free(world);
    }
};

namespace
{
// lilv turns every LV2_PATH entry into a file URI as it stands, and a relative entry makes a URI it
// cannot map (it crashes). Entries are made absolute, from the working folder, before it reads them.
void makeLv2PathAbsolute()
{
    // With the working folder /work, "lv2:/usr/lib/lv2:~/.lv2" becomes
    // "/work/lv2:/usr/lib/lv2:~/.lv2".
    const char* value = std::getenv("LV2_PATH");
    if (value == nullptr || *value == '\0')
        return;
    std::string absolute, entry;
    std::istringstream entries(value);
    while (std::getline(entries, entry, ':'))
    {
        // Drops empty entries, such as the one in the middle of "a::b".
        if (entry.empty())
            continue;
        if (!absolute.empty())
            absolute += ':';
        // An entry starting with a tilde is passed on as it is, since making it absolute would put
        // the working folder in front of the tilde.
        absolute += entry.front() == '~' ? entry : std::filesystem::absolute(entry).lexically_normal().string();
    }
    if (absolute != value)
        setenv("LV2_PATH", absolute.c_str(), 1);
}
} // namespace

World::World() : impl(std::make_unique<Impl>())
{
    // Must come before lilv_world_load_all(), which reads LV2_PATH to find the bundles.
    makeLv2PathAbsolute();
    impl->world = lilv_world_new();
    lilv_world_load_all(impl->world);
}

World::~World() = default;

// Searches the data loaded at construction; it neither loads the plug-in's library nor notices
// bundles installed since.
bool World::has(std::string const& uri) const
{
    Node node(impl->world, uri.c_str());
    return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(impl->world), node) != nullptr;
}

// Lives on the heap behind Host's unique_ptr. The plug-in receives pointers to its members, so an
// Impl must not be moved or copied once instantiate() has run.
struct Host::Impl
{
    // The constructor's steps, in their order.
    void findPlugin();
    void mapUrids();
    void instantiate(std::uint32_t maxBlock);
    void connectPorts();

    // Declared first, released last: the instance below is freed while the world still exists.
    std::shared_ptr<World> sharedWorld;
    std::string uri, bundle;
    double rate = 0.0;
    // Length in samples of each audio buffer and the largest count run() accepts; it can exceed
    // the block size the plug-in was told.
    std::uint32_t blockLimit = 0;

    LilvWorld* world = nullptr;
    // Borrowed from the world and not freed here.
    LilvPlugin const* plugin = nullptr;
    LilvInstance* instance = nullptr;
    bool active = false;

    UridTable urids;
    LV2_URID_Map mapFeature{};
    LV2_URID_Unmap unmapFeature{};
    LV2_Log_Log logFeature{};
    // The options array points at these four values, so they are members and not locals of
    // instantiate().
    float rateOption = 0.0f;
    std::int32_t minBlockOption = 1, maxBlockOption = 0, nominalBlockOption = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapF{}, unmapF{}, optionsF{}, boundedF{}, logF{};

    // The outer vectors may grow while ports are connected: moving an inner vector keeps its
    // samples at the same address.
    std::vector<std::vector<float>> mainIn, sideIn, audioOut;
    std::vector<float> controls;                        // one float per port index
    std::map<std::string, std::uint32_t> controlInputs; // symbol -> port index
    std::optional<std::uint32_t> latencyPort;
    std::optional<std::uint32_t> freeWheelingPort;
    std::vector<AtomPort> atoms;
    std::vector<PendingSet> pending;
    std::vector<PendingMidi> midi;
    PendingTransport transport;
    std::vector<std::uint32_t> sidechainPorts;
    std::vector<std::uint32_t> outputPorts;
    bool inPlace = false;
    bool transportAsArdour = false;
    // Optional callbacks around the plug-in's run(); null means none.
    void (*enterRun)() = nullptr;
    void (*leaveRun)() = nullptr;
    // Both tables are indexed directly by URID and hold observedLimit entries.
    std::vector<float> observedValues;
    std::vector<std::uint64_t> observedCounts;
    std::uint64_t observedSets = 0;

    LV2_Atom_Forge forge{};
    LV2_URID sequenceType = 0, chunkType = 0, patchSet = 0, patchProperty = 0, patchValue = 0;
    LV2_URID midiEvent = 0, objectType = 0, blankType = 0, floatType = 0, timePosition = 0, timeFrame = 0,
             timeSpeed = 0, timeBeat = 0, timeBpm = 0, timeBeatsPerBar = 0, timeBeatUnit = 0;

    // This body runs before the members are destroyed, so the plug-in can still reach its buffers,
    // the URID table and the log while it is deactivated and freed.
    ~Impl()
    {
        if (instance)
        {
            if (active)
                lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    /// The queued transport as a time:Position at frame 0 of the sequence being forged.
    void writeTransport()
    {
        // Must be called between opening a sequence and popping it. The metre is fixed at 4/4;
        // speed is 1 while playing and 0 when stopped.
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, timePosition);
        lv2_atom_forge_key(&forge, timeFrame);
        lv2_atom_forge_long(&forge, transport.frame);
        lv2_atom_forge_key(&forge, timeSpeed);
        lv2_atom_forge_float(&forge, transport.playing ? 1.0f : 0.0f);
        lv2_atom_forge_key(&forge, timeBpm);
        lv2_atom_forge_float(&forge, float(transport.beatsPerMinute));
        lv2_atom_forge_key(&forge, timeBeat);
        lv2_atom_forge_double(&forge, transport.beat);
        lv2_atom_forge_key(&forge, timeBeatsPerBar);
        lv2_atom_forge_float(&forge, 4.0f);
        lv2_atom_forge_key(&forge, timeBeatUnit);
        lv2_atom_forge_int(&forge, 4);
        // Closes the object so that the next event lands in the sequence and not inside this one.
        lv2_atom_forge_pop(&forge, &object);
        // Clearing the flag here keeps a later atom input in the same block from receiving the
        // position again.
        transport.queued = false;
    }

    // Rebuilds the atom buffers for one block. It has to run before each call of the plug-in:
    // outputs still hold what was written last time, and inputs would repeat their old events.
    void prepareAtoms()
    {
        bool patchesWritten = false;
        for (auto& port : atoms)
        {
            auto* bytes = reinterpret_cast<std::uint8_t*>(port.buffer.data());
            if (!port.isInput)
            {
                // An output gets its whole capacity, typed Chunk, for the plug-in to write into.
                auto* atom = reinterpret_cast<LV2_Atom*>(bytes);
                // An atom's size leaves out its own 8-byte header: 65536 - 8 = 65528.
                atom->size = std::uint32_t(atomCapacity - sizeof(LV2_Atom));
                atom->type = chunkType;
                continue;
            }
            // Restarts the forge at the head of this port's buffer. An input that gets no events
            // still ends up with a valid, empty sequence.
            lv2_atom_forge_set_buffer(&forge, bytes, atomCapacity);
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head(&forge, &sequence, 0);
            // Parameter changes, the transport and MIDI go to the first atom input (the plug-in's
            // control port), in frame order; the transport as Ardour sends it only to an input of
            // its own.
            bool const transportHere = transportAsArdour ? port.positionOnly : !patchesWritten;
            // Written ahead of the other events because it stands at frame 0 and a sequence must
            // not go back in time.
            if (transportHere && transport.queued)
                writeTransport();
            if (!patchesWritten)
            {
                // These too stand at frame 0, in the order in which setProperty() was called.
                for (auto const& set : pending)
                {
                    LV2_Atom_Forge_Frame object;
                    lv2_atom_forge_frame_time(&forge, 0);
                    lv2_atom_forge_object(&forge, &object, 0, patchSet);
                    lv2_atom_forge_key(&forge, patchProperty);
                    lv2_atom_forge_urid(&forge, set.property);
                    lv2_atom_forge_key(&forge, patchValue);
                    lv2_atom_forge_float(&forge, set.value);
                    lv2_atom_forge_pop(&forge, &object);
                }
                // Messages leave in the order they were queued, without sorting, so callers must
                // queue them by rising frame.
                for (auto const& message : midi)
                {
                    lv2_atom_forge_frame_time(&forge, message.frame);
                    // The header announces 3 bytes; the write below appends them and pads the body
                    // to 8, which keeps the next event aligned.
                    lv2_atom_forge_atom(&forge, sizeof message.bytes, midiEvent);
                    lv2_atom_forge_write(&forge, message.bytes, sizeof message.bytes);
                }
                patchesWritten = true;
            }
            lv2_atom_forge_pop(&forge, &sequence);
        }
        // Emptied even when the plug-in has no atom input, so nothing stale reaches a later block.
        // clear() keeps the capacity, which spares later queueing a reallocation.
        pending.clear();
        midi.clear();
        transport.queued = false; // a plug-in without the input Ardour sends it to hears none
    }

    // Notes the patch:Set messages in the atom outputs the plug-in has just written.
    void readOutputs()
    {
        // Valid between the plug-in's run and the next prepareAtoms(), which marks the outputs as
        // Chunk again.
        for (auto& port : atoms)
        {
            if (port.isInput)
                continue;
            auto const* sequence = reinterpret_cast<LV2_Atom_Sequence const*>(port.buffer.data());
            // A buffer the plug-in left alone is still typed Chunk and is skipped. The size test
            // keeps the walk below within the buffer.
            if (sequence->atom.type != sequenceType || sequence->atom.size > atomCapacity - sizeof(LV2_Atom))
                continue;
            LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
            {
                // Blank is the older, deprecated type for such objects; plug-ins may still write
                // it.
                if (event->body.type != objectType && event->body.type != blankType)
                    continue;
                auto const* object = reinterpret_cast<LV2_Atom_Object const*>(&event->body);
                if (object->body.otype != patchSet)
                    continue;
                LV2_Atom const* property = nullptr;
                LV2_Atom const* value = nullptr;
                // The final 0 ends the variadic list. A key the object lacks leaves its pointer
                // null.
                lv2_atom_object_get(object, patchProperty, &property, patchValue, &value, 0);
                if (property == nullptr || value == nullptr || value->type != floatType)
                    continue;
                LV2_URID const id = reinterpret_cast<LV2_Atom_URID const*>(property)->body;
                // Counts a float patch:Set even when its URID lies beyond the tables, so the total
                // can exceed the sum of the counts per property.
                ++observedSets;
                if (id < observedLimit)
                {
                    observedValues[id] = reinterpret_cast<LV2_Atom_Float const*>(value)->body;
                    ++observedCounts[id];
                }
            }
        }
    }
};

// Makes a world of its own, which loads the installed bundles again; callers creating several
// hosts can share one through the other constructor.
Host::Host(std::string const& uri, double sampleRate, std::uint32_t maxBlock,
           std::map<std::string, float> const& controlValues, std::uint32_t runLimit)
    : Host(std::make_shared<World>(), uri, sampleRate, maxBlock, controlValues, runLimit)
{
}

// A throw at any step releases what was built so far through impl, including an instance that is
// not yet active.
Host::Host(std::shared_ptr<World> world, std::string const& uri, double sampleRate, std::uint32_t maxBlock,
           std::map<std::string, float> const& controlValues, std::uint32_t runLimit)
    : impl(std::make_unique<Impl>())
{
    Impl& h = *impl;
    // Written as a negated comparison so that a NaN sample rate is refused as well.
    if (!(sampleRate > 0.0) || maxBlock == 0)
        throw HostError("invalid sample rate or block size");
    if (!world)
        throw HostError("no LV2 world");
    h.uri = uri;
    h.rate = sampleRate;
    // The buffers hold what run() may pass; the plug-in is told maxBlock.
    h.blockLimit = std::max(maxBlock, runLimit);
    h.observedValues.assign(observedLimit, 0.0f);
    h.observedCounts.assign(observedLimit, 0);
    h.midi.reserve(midiLimit);
    h.sharedWorld = std::move(world);
    h.world = h.sharedWorld->impl->world;
    // The order matters: instantiate() needs the plug-in and the mapped float type, and
    // connectPorts() needs the instance.
    h.findPlugin();
    h.mapUrids();
    h.instantiate(maxBlock);
    h.connectPorts();
    // After connectPorts(), which fills the symbol table and would overwrite these values with the
    // defaults; before activation, so the plug-in finds them in place when it is activated.
    for (auto const& [symbol, value] : controlValues)
        if (!setControl(symbol, value))
            throw HostError("LV2 plug-in has no control input \"" + symbol + "\": " + uri);
    h.pending.reserve(256);
    lilv_instance_activate(h.instance);
    h.active = true;
}

// Finds the plug-in of `uri` in the world and its bundle's folder.
void Host::Impl::findPlugin()
{
    {
        Node uriNode(world, uri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    }
    if (!plugin)
        throw HostError("LV2 plug-in not found: " + uri);
    // Without a local path for the bundle's URI, the bundle folder stays empty and construction
    // goes on.
    if (char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr))
    {
        bundle = path;
        lilv_free(path);
    }
}

// The URID features and the URIDs the host reads and writes.
void Host::Impl::mapUrids()
{
    // Lambdas without captures convert to the C callbacks LV2 expects; the table travels as the
    // handle.
    mapFeature = {&urids, [](LV2_URID_Map_Handle t, char const* u) { return static_cast<UridTable*>(t)->map(u); }};
    unmapFeature = {&urids, [](LV2_URID_Unmap_Handle t, LV2_URID id) { return static_cast<UridTable*>(t)->unmap(id); }};
    logFeature = {nullptr, logPrintf, logVprintf};
    // The forge maps its own atom types here, so the map feature must already be filled in.
    lv2_atom_forge_init(&forge, &mapFeature);
    // Mapped once ahead of time, so building and reading atoms in run() compares numbers and looks
    // up no strings.
    sequenceType = urids.map(LV2_ATOM__Sequence);
    chunkType = urids.map(LV2_ATOM__Chunk);
    patchSet = urids.map(LV2_PATCH__Set);
    patchProperty = urids.map(LV2_PATCH__property);
    patchValue = urids.map(LV2_PATCH__value);
    midiEvent = urids.map(LV2_MIDI__MidiEvent);
    objectType = urids.map(LV2_ATOM__Object);
    blankType = urids.map(LV2_ATOM__Blank);
    timePosition = urids.map(LV2_TIME__Position);
    timeFrame = urids.map(LV2_TIME__frame);
    timeSpeed = urids.map(LV2_TIME__speed);
    timeBeat = urids.map(LV2_TIME__beat);
    timeBpm = urids.map(LV2_TIME__beatsPerMinute);
    timeBeatsPerBar = urids.map(LV2_TIME__beatsPerBar);
    timeBeatUnit = urids.map(LV2_TIME__beatUnit);
    floatType = urids.map(LV2_ATOM__Float);
}

// The block and rate options and the features, then the instance.
void Host::Impl::instantiate(std::uint32_t maxBlock)
{
    double const sampleRate = rate;
    LV2_URID const intType = urids.map(LV2_ATOM__Int);
    rateOption = float(sampleRate);
    maxBlockOption = nominalBlockOption = std::int32_t(maxBlock);
    // The all-zero entry at the end terminates the list for the plug-in. The vector is complete
    // before its data pointer goes into the feature below.
    options = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &rateOption},
               {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), intType,
                &minBlockOption},
               {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType,
                &maxBlockOption},
               {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), intType,
                &nominalBlockOption},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    mapF = {LV2_URID__map, &mapFeature};
    unmapF = {LV2_URID__unmap, &unmapFeature};
    optionsF = {LV2_OPTIONS__options, options.data()};
    boundedF = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    logF = {LV2_LOG__log, &logFeature};
    // The pointer array may be local, ending in null for the plug-in's scan; the features and the
    // data behind them are members and outlive the call.
    LV2_Feature const* features[] = {&mapF, &unmapF, &optionsF, &boundedF, &logF, nullptr};

    instance = lilv_plugin_instantiate(plugin, sampleRate, features);
    if (!instance)
        throw HostError("LV2 plug-in could not be instantiated: " + uri);
}

// Every port gets a buffer: audio ports one of `blockLimit` samples (an audio input is a sidechain
// input when it says so or lies outside the first input's port group), atom ports a sequence
// buffer, control and other ports a float starting at the default.
void Host::Impl::connectPorts()
{
    Node audioClass(world, LV2_CORE__AudioPort);
    Node inputClass(world, LV2_CORE__InputPort);
    Node atomClass(world, LV2_ATOM__AtomPort);
    Node atomSupports(world, LV2_ATOM__supports);
    Node timePositionClass(world, LV2_TIME__Position);
    Node midiEventClass(world, LV2_MIDI__MidiEvent);
    Node controlClass(world, LV2_CORE__ControlPort);
    Node sideChain(world, LV2_CORE_PREFIX "isSideChain");
    Node groupPredicate(world, LV2_PORT_GROUPS__group);
    std::uint32_t const ports = lilv_plugin_get_num_ports(plugin);
    // lilv reports NaN for a port without a default, which the loop below turns into 0.
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    if (lilv_plugin_has_latency(plugin))
        latencyPort = lilv_plugin_get_latency_port_index(plugin);
    {
        // Passing the input class restricts the search to input ports, which the host may write.
        Node freeWheeling(world, LV2_CORE__freeWheeling);
        if (LilvPort const* port = lilv_plugin_get_port_by_designation(plugin, inputClass, freeWheeling))
            freeWheelingPort = lilv_port_get_index(plugin, port);
    }
    // Sized in full before the loop, because the plug-in keeps the address of each element.
    controls.assign(ports, 0.0f);
    atoms.reserve(ports);
    std::string mainGroup;
    bool firstAudioInput = true;
    for (std::uint32_t i = 0; i < ports; ++i)
    {
        LilvPort const* port = lilv_plugin_get_port_by_index(plugin, i);
        bool const isInput = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, audioClass))
        {
            auto* list = &audioOut;
            if (isInput)
            {
                std::string group;
                // A port without a group leaves the string empty, so when no input names a group
                // they compare equal and only the side-chain property sets one apart.
                if (LilvNodes* groups = lilv_port_get_value(plugin, port, groupPredicate))
                {
                    if (lilv_nodes_size(groups) > 0)
                        group = lilv_node_as_string(lilv_nodes_get_first(groups));
                    lilv_nodes_free(groups);
                }
                // The first audio input defines the main group: with inputs in groups A, A and B,
                // the third becomes a sidechain input.
                if (firstAudioInput)
                    mainGroup = group;
                bool const isSide =
                    lilv_port_has_property(plugin, port, sideChain) || (!firstAudioInput && group != mainGroup);
                firstAudioInput = false;
                list = isSide ? &sideIn : &mainIn;
                // Appended in step with sideIn, so entry c in both lists means the same port;
                // outputPorts and audioOut pair up likewise.
                if (isSide)
                    sidechainPorts.push_back(i);
            }
            else
                outputPorts.push_back(i);
            list->emplace_back(blockLimit, 0.0f);
            lilv_instance_connect_port(instance, i, list->back().data());
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            bool positionOnly = false;
            if (LilvNodes* supports = lilv_port_get_value(plugin, port, atomSupports))
            {
                // An input supporting both position and MIDI is an ordinary control port and does
                // not count as position-only.
                positionOnly = isInput && lilv_nodes_contains(supports, timePositionClass)
                               && !lilv_nodes_contains(supports, midiEventClass);
                lilv_nodes_free(supports);
            }
            // 65536 bytes make 8192 words of 8 bytes.
            atoms.push_back(
                {i, isInput, positionOnly, std::vector<std::uint64_t>(atomCapacity / sizeof(std::uint64_t), 0)});
            lilv_instance_connect_port(instance, i, atoms.back().buffer.data());
        }
        else
        {
            // Control ports (and any other kind, so that nothing is left unconnected) get a float;
            // inputs start at their default.
            controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            // Just the control inputs can be set by symbol; control outputs get a float as well,
            // for the plug-in to write to.
            if (isInput && lilv_port_is_a(plugin, port, controlClass))
                controlInputs[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = i;
            lilv_instance_connect_port(instance, i, &controls[i]);
        }
    }
}

// Defaulted here, where Impl is a complete type and unique_ptr can delete it.
Host::~Host() = default;

std::string const& Host::uri() const { return impl->uri; }
std::string const& Host::bundlePath() const { return impl->bundle; }
double Host::sampleRate() const { return impl->rate; }
// Reports the buffer length, which may be larger than the maxBlock passed to the constructor.
std::uint32_t Host::maxBlock() const { return impl->blockLimit; }
std::size_t Host::mainInputCount() const { return impl->mainIn.size(); }
std::size_t Host::sidechainInputCount() const { return impl->sideIn.size(); }
std::size_t Host::outputCount() const { return impl->audioOut.size(); }
// An index out of range throws std::out_of_range. The pointer stays valid for the life of the
// host.
float* Host::mainInput(std::size_t channel) { return impl->mainIn.at(channel).data(); }
float* Host::sidechainInput(std::size_t channel) { return impl->sideIn.at(channel).data(); }
// Follows processInPlace(): with one main input and two outputs, output 0 is then the input's
// buffer while output 1 keeps its own.
float const* Host::output(std::size_t channel) const
{
    return impl->inPlace && channel < impl->mainIn.size() ? impl->mainIn[channel].data()
                                                          : impl->audioOut.at(channel).data();
}

// Takes effect at the next run(). An unknown URI is not an error: it is mapped to a new number and
// sent.
void Host::setProperty(std::string const& propertyUri, float value)
{
    impl->pending.push_back({impl->urids.map(propertyUri.c_str()), value});
}

// Writes straight into the float the plug-in is connected to, without limiting it to the port's
// range; false means there is no such control input.
bool Host::setControl(std::string const& symbol, float value)
{
    auto const it = impl->controlInputs.find(symbol);
    if (it == impl->controlInputs.end())
        return false;
    impl->controls[it->second] = value;
    return true;
}

bool Host::setFreeWheeling(bool offline)
{
    if (!impl->freeWheelingPort)
        return false;
    impl->controls[*impl->freeWheelingPort] = offline ? 1.0f : 0.0f;
    return true;
}

// Gives an empty string when the world holds no label; a preset's label appears once its resource
// is loaded.
std::string Host::labelOf(std::string const& resourceUri) const
{
    Node resource(impl->world, resourceUri.c_str());
    Node label(impl->world, LILV_NS_RDFS "label");
    std::string text;
    if (LilvNode* value = lilv_world_get(impl->world, resource, label, nullptr))
    {
        text = lilv_node_as_string(value);
        lilv_node_free(value);
    }
    return text;
}

// Returns false, dropping the message, once 1024 are waiting for the next run().
bool Host::queueMidi(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (impl->midi.size() >= midiLimit)
        return false;
    impl->midi.push_back({frame, {status, data1, data2}});
    return true;
}

void Host::queueTransport(bool playing, double beatsPerMinute, double beat, std::int64_t frame)
{
    impl->transport = {true, playing, beatsPerMinute, beat, frame};
}

void Host::sendTransportAsArdour(bool ardour) { impl->transportAsArdour = ardour; }

// A null connection is how LV2 marks an optional port as unused. The buffers stay allocated and
// are attached again with their old contents.
void Host::connectSidechain(bool connected)
{
    for (std::size_t c = 0; c < impl->sidechainPorts.size(); ++c)
        lilv_instance_connect_port(impl->instance, impl->sidechainPorts[c],
                                   connected ? impl->sideIn[c].data() : nullptr);
}

// In place, the plug-in writes over the main inputs, so callers must refill them before each
// block. Outputs beyond the number of main inputs keep separate buffers.
void Host::processInPlace(bool inPlace)
{
    impl->inPlace = inPlace;
    for (std::size_t c = 0; c < impl->outputPorts.size(); ++c)
        lilv_instance_connect_port(impl->instance, impl->outputPorts[c],
                                   inPlace && c < impl->mainIn.size() ? impl->mainIn[c].data()
                                                                      : impl->audioOut[c].data());
}

void Host::setRunHooks(void (*enter)(), void (*leave)())
{
    impl->enterRun = enter;
    impl->leaveRun = leave;
}

std::uint64_t Host::outputSetCount() const { return impl->observedSets; }

// False means no float value was seen for this URI, and both result arguments are then left
// untouched. Asking about an unknown URI adds it to the table.
bool Host::outputValue(std::string const& propertyUri, float& value, std::uint64_t& count) const
{
    LV2_URID const id = impl->urids.map(propertyUri.c_str());
    if (id >= observedLimit || impl->observedCounts[id] == 0)
        return false;
    value = impl->observedValues[id];
    count = impl->observedCounts[id];
    return true;
}

void Host::run(std::uint32_t n)
{
    if (n > impl->blockLimit)
        throw HostError("block longer than the host's maximum");
    if (!impl->active)
        throw HostError("run() on an instance that is not active");
    impl->prepareAtoms();
    // The hooks enclose the plug-in's own call and leave out the host's forging and reading of
    // atoms.
    if (impl->enterRun)
        impl->enterRun();
    lilv_instance_run(impl->instance, n);
    if (impl->leaveRun)
        impl->leaveRun();
    impl->readOutputs();
}

// Does nothing when already inactive, which keeps activate and deactivate calls paired as LV2
// requires; run() throws until activate() is called.
void Host::deactivate()
{
    if (!impl->active)
        return;
    lilv_instance_deactivate(impl->instance);
    impl->active = false;
}

void Host::activate()
{
    if (impl->active)
        return;
    lilv_instance_activate(impl->instance);
    impl->active = true;
}

// Returns the first X11 UI in lilv's order, or nothing. A path that cannot be derived from its URI
// stays empty.
std::optional<Host::UiInfo> Host::x11Ui() const
{
    std::optional<UiInfo> found;
    Node x11(impl->world, LV2_UI__X11UI);
    LilvUIs* uis = lilv_plugin_get_uis(impl->plugin);
    LILV_FOREACH(uis, i, uis)
    {
        LilvUI const* ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, x11))
            continue;
        UiInfo info;
        info.uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr))
        {
            info.binaryPath = path;
            lilv_free(path);
        }
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr))
        {
            info.bundlePath = path;
            lilv_free(path);
        }
        found = info;
        break;
    }
    // The strings were copied into the result, so the collection that owns the nodes can go.
    lilv_uis_free(uis);
    return found;
}

void* Host::instanceHandle() const { return lilv_instance_get_handle(impl->instance); }

LV2_URID_Map* Host::uridMap() { return &impl->mapFeature; }

// Reads what the plug-in last wrote to its latency port; before the first run() that is still the
// port's default.
std::optional<float> Host::latency() const
{
    if (!impl->latencyPort)
        return std::nullopt;
    return impl->controls[*impl->latencyPort];
}

// Builds and discards a whole world for one question; for repeated lookups World::has() on a kept
// world saves the loading.
bool Host::isInstalled(std::string const& uri) { return World().has(uri); }

// Counts processor time of the calling thread, so a difference between two calls leaves out time
// spent waiting; both must come from the same thread.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void setFlushDenormalsToZero() { vTNW_setDAZFTZ(true); }
namespace
{
// Null when the plug-in offers no state interface, which both callers check.
LV2_State_Interface const* stateInterfaceOf(LilvInstance* instance)
{
    return static_cast<LV2_State_Interface const*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
}

// What the C callbacks need, passed as their handle. It sits on the caller's stack and holds
// references, so it is valid for the duration of one save or restore call.
struct StateCall
{
    UridTable& urids;
    std::vector<Host::StateValue>& values;
};
} // namespace

// An empty result can mean either that the plug-in has no state interface or that it stored
// nothing.
std::vector<Host::StateValue> Host::saveState()
{
    std::vector<StateValue> values;
    LV2_State_Interface const* state = stateInterfaceOf(impl->instance);
    if (state == nullptr || state->save == nullptr)
        return values;
    StateCall call{impl->urids, values};
    state->save(
        lilv_instance_get_handle(impl->instance),
        [](LV2_State_Handle handle, std::uint32_t key, void const* value, std::size_t size, std::uint32_t type,
           std::uint32_t) -> LV2_State_Status {
            auto& c = *static_cast<StateCall*>(handle);
            char const* keyUri = c.urids.unmap(key);
            char const* typeUri = c.urids.unmap(type);
            auto const* bytes = static_cast<char const*>(value);
            // The bytes are copied because the plug-in's pointer need not outlive the callback.
            // Key and type are kept as URIs, so the values can be restored into a host with
            // different URID numbers.
            c.values.push_back({keyUri ? keyUri : "", typeUri ? typeUri : "", std::vector<char>(bytes, bytes + size)});
            return LV2_STATE_SUCCESS;
        },
        &call, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    return values;
}

std::vector<Host::Preset> Host::presets() const
{
    std::vector<Preset> found;
    Node presetClass(impl->world, LV2_PRESETS__Preset);
    LilvNodes* related = lilv_plugin_get_related(impl->plugin, presetClass);
    LILV_FOREACH(nodes, i, related)
    {
        LilvNode const* preset = lilv_nodes_get(related, i);
        // The preset's own file must be loaded before labelOf() can find its label.
        lilv_world_load_resource(impl->world, preset);
        std::string const uri = lilv_node_as_uri(preset);
        found.push_back({uri, labelOf(uri)});
    }
    lilv_nodes_free(related);
    return found;
}

// lilv passes port values to the callback and the remaining state to the plug-in's own restore.
// False means the world holds no such preset state.
bool Host::applyPreset(std::string const& presetUri)
{
    Node preset(impl->world, presetUri.c_str());
    lilv_world_load_resource(impl->world, preset);
    LilvState* state = lilv_state_new_from_world(impl->world, &impl->mapFeature, preset);
    if (state == nullptr)
        return false;
    lilv_state_restore(
        state, impl->instance,
        [](char const* symbol, void* host, void const* value, std::uint32_t size, std::uint32_t type) {
            // Takes float values for known control inputs and ignores the rest; the plug-in sees
            // them at the next run().
            auto& h = *static_cast<Impl*>(host);
            if (size == sizeof(float) && type == h.floatType)
                if (auto const port = h.controlInputs.find(symbol); port != h.controlInputs.end())
                    h.controls[port->second] = *static_cast<float const*>(value);
        },
        impl.get(), 0, nullptr);
    lilv_state_free(state);
    return true;
}

int Host::restoreState(std::vector<StateValue> const& values)
{
    LV2_State_Interface const* state = stateInterfaceOf(impl->instance);
    if (state == nullptr || state->restore == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    // StateCall needs a modifiable vector. The copy also keeps the bytes alive until restore() has
    // returned.
    auto copy = values;
    StateCall call{impl->urids, copy};
    return state->restore(
        lilv_instance_get_handle(impl->instance),
        [](LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
           std::uint32_t* flags) -> void const* {
            auto& c = *static_cast<StateCall*>(handle);
            char const* keyUri = c.urids.unmap(key);
            for (auto const& v : c.values)
                if (keyUri != nullptr && v.key == keyUri)
                {
                    *size = v.bytes.size();
                    *type = c.urids.map(v.type.c_str());
                    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                    // Points into the copy made above, without handing over ownership. A key that
                    // was not saved gives null, LV2's sign that there is no value.
                    return v.bytes.data();
                }
            return nullptr;
        },
        &call, 0, nullptr);
}

void Host::saveStateBundle(std::string const& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string const absolute = std::filesystem::absolute(folder, error).lexically_normal().string();
    if (error)
        throw HostError("cannot make the state folder " + folder + ": " + error.message());
    // The plug-in's own state only: its control ports are the host's (the render mode among them).
    LilvState* state = lilv_state_new_from_instance(
        impl->plugin, impl->instance, &impl->mapFeature, nullptr, nullptr, nullptr, absolute.c_str(),
        [](char const*, void*, std::uint32_t* size, std::uint32_t* type) -> void const* {
            *size = 0;
            *type = 0;
            // A null value leaves the port out of the saved state.
            return nullptr;
        },
        nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    if (state == nullptr)
        throw HostError("the plug-in's state could not be taken");
    int const status = lilv_state_save(impl->world, &impl->mapFeature, &impl->unmapFeature, state, nullptr,
                                       absolute.c_str(), "state.ttl");
    // Freed before the status is examined, so the throw below leaks nothing.
    lilv_state_free(state);
    if (status != 0)
        throw HostError("cannot write the state bundle " + folder);
}

void Host::restoreStateFile(std::string const& path)
{
    if (!std::filesystem::is_regular_file(path))
        throw HostError("no state file " + path);
    std::error_code error;
    std::string const absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    LilvState* state = lilv_state_new_from_file(impl->world, &impl->mapFeature, nullptr, absolute.c_str());
    if (state == nullptr)
        throw HostError("cannot read the LV2 state in " + path);
    LilvNode const* plugin = lilv_state_get_plugin_uri(state);
    // Refuses another plug-in's state before anything is restored, leaving the running instance
    // unchanged.
    if (plugin == nullptr || impl->uri != lilv_node_as_uri(plugin))
    {
        lilv_state_free(state);
        throw HostError("the state in " + path + " is not of " + impl->uri);
    }
    // Control values found in the file are applied as in applyPreset(); bundles written by
    // saveStateBundle() contain none, so the controls then keep their settings.
    lilv_state_restore(
        state, impl->instance,
        [](char const* symbol, void* host, void const* value, std::uint32_t size, std::uint32_t type) {
            auto& h = *static_cast<Impl*>(host);
            if (size == sizeof(float) && type == h.floatType)
                if (auto const port = h.controlInputs.find(symbol); port != h.controlInputs.end())
                    h.controls[port->second] = *static_cast<float const*>(value);
        },
        impl.get(), 0, nullptr);
    lilv_state_free(state);
}
} // namespace HaldenLv2

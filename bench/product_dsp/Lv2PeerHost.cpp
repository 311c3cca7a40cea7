/*
 * Hosts one LV2 plug-in through lilv and runs it on stereo float blocks. The constructor finds the
 * plug-in, offers it a fixed list of features, connects each port to memory held in Impl and
 * activates it. From then on run() copies samples into those buffers, rewrites the atom headers,
 * runs the instance and copies the first two outputs back. The plug-in keeps raw pointers into
 * Impl, so that memory has to stay in place and outlive the instance.
 */
#include "Lv2PeerHost.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

namespace
{
// URIs are mapped once per host to consecutive numbers from 1.
struct UridTable
{
    // The URI at index i has number i + 1, which leaves 0 free as LV2's "no URID".
    std::vector<std::string> uris;
    // Searches before adding, so a URI mapped twice keeps its number. The constructor's first
    // call, for the atom sequence type, gets 1 and the chunk type gets 2.
    LV2_URID map(char const* uri)
    {
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return LV2_URID(i + 1);
        uris.emplace_back(uri);
        return LV2_URID(uris.size());
    }
    // Gives nullptr for 0 and for numbers not handed out yet.
    char const* unmap(LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }
};

int logPrintf(LV2_Log_Handle, LV2_URID, char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int const r = std::vfprintf(stderr, fmt, args);
    va_end(args);
    return r;
}

int logVprintf(LV2_Log_Handle, LV2_URID, char const* fmt, va_list args)
{
    return std::vfprintf(stderr, fmt, args);
}

// Bytes per atom port buffer, header included.
constexpr std::size_t atomCapacity = 8192;
} // namespace

// Lives on the heap behind a unique_ptr, so the addresses given to the plug-in (URID table, option
// values, port buffers) do not change.
struct Lv2PeerHost::Impl
{
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    UridTable urids;
    LV2_URID_Map mapFeature{};
    LV2_URID_Unmap unmapFeature{};
    LV2_Log_Log logFeature{};
    float rateValue = 0.0f;
    int32_t minBlock = 1, maxBlock = 0, nominalBlock = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapF{}, unmapF{}, optionsF{}, boundedF{}, fixedF{}, pow2F{}, logF{};
    // One inner vector per port. Growing the outer vector moves the inner ones but not their
    // samples, so ports connected earlier stay valid.
    std::vector<std::vector<float>> audioIn, audioOut;
    // Indexed by port number and sized once before the first connection, because ports point
    // straight at its elements.
    std::vector<float> controls;
    std::vector<std::vector<std::uint8_t>> atoms;
    // Entry k describes the buffer atoms[k].
    std::vector<std::pair<uint32_t, bool>> atomPorts; // index, is input
    LV2_URID sequenceType = 0, chunkType = 0;

    ~Impl()
    {
        // Also runs when the constructor throws, so either pointer can still be null. The instance
        // goes before the world it came from, and both go before the buffers, which are destroyed
        // after this body.
        if (instance)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (world)
            lilv_world_free(world);
    }

    // Needed before each run, since a plug-in overwrites the header of its output sequence.
    void resetAtoms()
    {
        for (std::size_t k = 0; k < atomPorts.size(); ++k)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[k].data());
            if (atomPorts[k].second)
            {
                // A size covering just the sequence body (8 bytes) means no events.
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = sequenceType;
            }
            else
            {
                // For an output the size tells the plug-in how much room it has after the 8-byte
                // atom header: 8192 - 8 = 8184 bytes.
                seq->atom.size = uint32_t(atomCapacity - sizeof(LV2_Atom));
                seq->atom.type = chunkType;
            }
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
    }
};

bool Lv2PeerHost::isInstalled(std::string const& uri)
{
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* node = lilv_new_uri(world, uri.c_str());
    // Reduced to a bool here because the plug-in entry belongs to the world freed below.
    bool const found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node) != nullptr;
    lilv_node_free(node);
    lilv_world_free(world);
    return found;
}

Lv2PeerHost::Lv2PeerHost(std::string const& uri, double sampleRate, unsigned blockSize,
                         std::map<std::string, float> const& controlValues)
    : impl(std::make_unique<Impl>())
{
    Impl& h = *impl;
    h.world = lilv_world_new();
    lilv_world_load_all(h.world);
    LilvNode* uriNode = lilv_new_uri(h.world, uri.c_str());
    LilvPlugin const* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(h.world), uriNode);
    lilv_node_free(uriNode);
    if (!plugin)
        throw std::runtime_error("LV2 plug-in not installed: " + uri);

    h.mapFeature = {&h.urids, [](LV2_URID_Map_Handle t, char const* u) { return static_cast<UridTable*>(t)->map(u); }};
    h.unmapFeature = {&h.urids,
                      [](LV2_URID_Unmap_Handle t, LV2_URID id) { return static_cast<UridTable*>(t)->unmap(id); }};
    h.logFeature = {nullptr, logPrintf, logVprintf};
    h.sequenceType = h.urids.map(LV2_ATOM__Sequence);
    h.chunkType = h.urids.map(LV2_ATOM__Chunk);
    LV2_URID const floatType = h.urids.map(LV2_ATOM__Float);
    LV2_URID const intType = h.urids.map(LV2_ATOM__Int);
    h.rateValue = float(sampleRate);
    h.maxBlock = h.nominalBlock = int32_t(blockSize);
    // Each option points at a field of Impl, so the values must be set before instantiation. The
    // zeroed last entry ends the list.
    h.options = {
        {LV2_OPTIONS_INSTANCE, 0, h.urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &h.rateValue},
        {LV2_OPTIONS_INSTANCE, 0, h.urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &h.minBlock},
        {LV2_OPTIONS_INSTANCE, 0, h.urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &h.maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, h.urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
         &h.nominalBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    h.mapF = {LV2_URID__map, &h.mapFeature};
    h.unmapF = {LV2_URID__unmap, &h.unmapFeature};
    h.optionsF = {LV2_OPTIONS__options, h.options.data()};
    // This feature and the next two carry no data; being listed is the whole message.
    h.boundedF = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    h.fixedF = {LV2_BUF_SIZE__fixedBlockLength, nullptr};
    h.pow2F = {LV2_BUF_SIZE__powerOf2BlockLength, nullptr};
    h.logF = {LV2_LOG__log, &h.logFeature};
    LV2_Feature const* features[] = {&h.mapF, &h.unmapF, &h.optionsF, &h.boundedF, &h.fixedF, &h.pow2F, &h.logF,
                                     nullptr};

    h.instance = lilv_plugin_instantiate(plugin, sampleRate, features);
    if (!h.instance)
        throw std::runtime_error("LV2 plug-in did not instantiate: " + uri);

    LilvNode* audioClass = lilv_new_uri(h.world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(h.world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri(h.world, LV2_CORE__InputPort);
    LilvNode* atomClass = lilv_new_uri(h.world, LV2_ATOM__AtomPort);
    uint32_t const ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(ports, 0.0f);
    // lilv reports NaN for a port without a default, which the loop below turns into 0.
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    h.controls.assign(ports, 0.0f);
    h.atoms.reserve(ports);
    for (uint32_t i = 0; i < ports; ++i)
    {
        LilvPort const* port = lilv_plugin_get_port_by_index(plugin, i);
        bool const isInput = lilv_port_is_a(plugin, port, inputClass);
        std::string const symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        if (lilv_port_is_a(plugin, port, audioClass))
        {
            // Buffers are collected in port order, so the first two audio inputs become left and
            // right. Further inputs keep the zeros they start with.
            auto& list = isInput ? h.audioIn : h.audioOut;
            list.emplace_back(blockSize, 0.0f);
            lilv_instance_connect_port(h.instance, i, list.back().data());
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            h.atoms.emplace_back(atomCapacity, 0);
            h.atomPorts.emplace_back(i, isInput);
            lilv_instance_connect_port(h.instance, i, h.atoms.back().data());
        }
        else
        {
            // Control ports (and anything else) get a float; inputs at their default unless named.
            float v = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            // Matches by port symbol. A name that fits no input port is ignored, and output ports
            // are never overridden.
            if (auto it = controlValues.find(symbol); isInput && it != controlValues.end())
                v = it->second;
            h.controls[i] = v;
            lilv_instance_connect_port(h.instance, i, &h.controls[i]);
        }
    }
    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(inputClass);
    lilv_node_free(atomClass);
    // run() uses buffers 0 and 1 of both lists without checking.
    if (h.audioIn.size() < 2 || h.audioOut.size() < 2)
        throw std::runtime_error("LV2 plug-in is not stereo: " + uri);
    lilv_instance_activate(h.instance);
}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
Lv2PeerHost::~Lv2PeerHost() = default;

// The buffers hold blockSize samples, so a larger n would write past their ends.
void Lv2PeerHost::run(float const* inL, float const* inR, float* outL, float* outR, unsigned n)
{
    Impl& h = *impl;
    std::memcpy(h.audioIn[0].data(), inL, n * sizeof(float));
    std::memcpy(h.audioIn[1].data(), inR, n * sizeof(float));
    h.resetAtoms();
    lilv_instance_run(h.instance, n);
    std::memcpy(outL, h.audioOut[0].data(), n * sizeof(float));
    std::memcpy(outR, h.audioOut[1].data(), n * sizeof(float));
}

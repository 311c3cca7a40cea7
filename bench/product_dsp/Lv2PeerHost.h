// A minimal LV2 host for the peer comparison of the product chain's benchmark: loads one plug-in
// by URI through lilv and runs it on stereo blocks. The host offers what the peers ask for: URID
// map and unmap, options (sample rate; minimum, maximum and nominal block length), the bounded,
// fixed and power-of-two block-length features and a log. Each audio input has its own buffer,
// atom ports get empty sequences, control ports sit at their defaults except those named.
//
// Built only when lilv is installed (the benchmark command installs the peers; CI does not).
#pragma once

#include <map>
#include <memory>
#include <string>

class Lv2PeerHost
{
public:
    /// Loads `uri` at `sampleRate` for blocks of `blockSize`; `controls` overrides defaults by port
    /// symbol. Throws std::runtime_error when the plug-in is not installed or will not instantiate.
    Lv2PeerHost(std::string const& uri, double sampleRate, unsigned blockSize,
                std::map<std::string, float> const& controls);
    ~Lv2PeerHost();
    Lv2PeerHost(Lv2PeerHost const&) = delete;
    Lv2PeerHost& operator=(Lv2PeerHost const&) = delete;

    /// Processes n <= blockSize samples of two channels (out may not alias in).
    void run(float const* inL, float const* inR, float* outL, float* outR, unsigned n);

    /// Whether `uri` names an installed plug-in.
    static bool isInstalled(std::string const& uri);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The diagnostics' quick map of a fixed stereo host, shared by the panel's tests and benchmark.
#pragma once

#include "framework/editor/core/RivetDiagnostic.h"

namespace DiagnosticFixtures
{
/// A stereo host at 48 kHz, blocks of 512, 32 samples of latency; without the host, only the
/// plug-in's own facts.
inline RivetDiagnostic::Map quickMap(bool withHost = true)
{
    RivetDiagnostic::Map m;
    m["architecture"] = "x86_64";
    m["version"] = "3.15.0";
    m["format"] = "VST3";
    if (withHost)
    {
        m["sampleRate"] = "48";
        m["bufferSize"] = "512";
        m["channels"] = "Stereo -> Stereo";
        m["latency"] = "32";
    }
    m["scale"] = "1.00";
    m["numFactoryPresets"] = "40";
    m["numUserPresets"] = "2";
    m["prefsTest"] = "Passed";
    return m;
}
} // namespace DiagnosticFixtures

// A generated user preset file of many presets, every value set, in the writer's own format: the
// preset benchmarks' large library.
#pragma once

#include "product/defs/TNWParameterTable.h"

#include "framework/processor/RivetPresetFiles.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <string>

// Builds the whole document in memory, with every preset in one "User" section, then hands its
// serialised text over in a single call. Values depend only on the preset and parameter indices,
// so they repeat between runs, while the uuids differ; a `count` of 0 leaves the section empty.
inline void writeLargeUserFile(const juce::File& file, int count)
{
    nlohmann::json presets = nlohmann::json::array();
    for (int p = 0; p < count; ++p)
    {
        nlohmann::json values = nlohmann::json::object();
        for (int i = 0; i < parameterCount; ++i)
        {
            const TNWParameterSpec& spec = parameterSpecs[static_cast<std::size_t>(i)];
            // The remainder is 0 to 10, so `t` runs from 0 to 1 in tenths and the value stays
            // within the parameter's range: p = 1, i = 2 gives 13 % 11 = 2, so 0.2. Presets 11
            // apart get equal values.
            const float t = static_cast<float>((p * 7 + i * 3) % 11) / 10.0f;
            values[std::to_string(i)] = static_cast<double>(spec.minValue + t * (spec.maxValue - spec.minValue));
        }
        presets.push_back({{"name", "User preset " + std::to_string(p)},
                           {"note", "A generated preset for timing."},
                           {"url", ""},
                           {"uuid", juce::Uuid().toDashedString().toStdString()},
                           {"values", std::move(values)}});
    }
    nlohmann::json document;
    document["KT3X"]["sections"] = nlohmann::json::array(
        {{{"section", "User"}, {"about", "User presets. Hooray!\n"}, {"presets", std::move(presets)}}});
    RivetPresetFiles::replaceFileText(file, RivetPresetFiles::serialise(document));
}

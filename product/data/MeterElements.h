// The five live displays of the product view, keyed by element id, which is also the DSP meter
// identifier: 0 input meter, 1 output meter, 2 sidebar gain-reduction display, 3 sidechain meter,
// 4 digital reference meter. Each says where it lies on the editor canvas, which parameter's
// control it lies on, its colours, when it is shown and where it sits in the focus order.
//
// Threads: immutable once built, and built before any reader; any thread reads it without a lock.
// Records stay at the same address for the program's lifetime, so elements may keep references.
#pragma once

#include "dsp/checked/TNWChecked.h"

#include "product/data/RivetCheckedTables.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MeterElementSpec
{
    /// Element of `extraValueLists`: empty in every record, not read.
    struct ExtraValue
    {
        std::int32_t first = 0;
        std::int32_t second = 0;
        std::int32_t third = 0;
    };

    std::int32_t id = 0;                         ///< element id, equal to its key
    TNWChecked<int> boundParameter;              ///< parameter whose control it lies on; empty for none
    const char* name = nullptr;                  ///< display name; context-menu title
    const char* compactName = nullptr;           ///< not read
    const char* helpAnchor = nullptr;            ///< manual anchor (empty text in every record)
    juce::Rectangle<float> bounds;               ///< canvas rectangle
    bool hideWhenMeteringOff = false;            ///< not drawn while the Metering preference is off
    float lightColour[3] = {0.0f, 0.0f, 0.0f};   ///< own colour, light theme
    float darkColour[3] = {0.0f, 0.0f, 0.0f};    ///< own colour, dark theme
    bool inAdvancedPane = false;                 ///< drawn and hit only while the advanced pane is open
    std::int32_t placement = 0;                  ///< 0 main pane, 1 sidebar, 2 advanced pane; 4 slides with the pane
    std::string extraText;                       ///< empty, not read
    std::vector<std::int32_t> controlParameters; ///< parameters whose sketch controls belong to it
    std::int32_t extraIndex = 0;                 ///< not read
    std::map<std::string, std::vector<ExtraValue>> extraValueLists; ///< empty, not read
    TNWChecked<int> focusParameter; ///< focus position: right after this parameter's control
};

/// The five records by element id; `at(id)` throws std::out_of_range "map::at:  key not found"
/// for an id that is not in the map.
const RivetCheckedMap<int, MeterElementSpec>& meterElements();

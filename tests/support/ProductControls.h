// The editor's 24 parameter controls, each of the kind its description names (a blank control where
// the kind has no class here yet, such as the sketch controls), for the tests and benchmarks that
// measure a whole editor frame.
#pragma once

#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/controls/RivetToggle.h"

#include <memory>
#include <vector>

namespace ControlHarness
{

/// One control per parameter; `parameter (i)` gives the parameter object of index i.
template <typename ParameterOf>
std::vector<std::unique_ptr<juce::RivetControl>> makeProductControls(ParameterOf&& parameter)
{
    using namespace juce;
    std::vector<std::unique_ptr<RivetControl>> controls;
    for (unsigned int i = 0; i < unsigned(parameterCount); ++i)
    {
        const auto& d = parameterDescriptions().at(i);
        ::RivetAudioParameter* p = &parameter(i);
        switch (d.controlType)
        {
        case 0:
            controls.push_back(std::make_unique<RivetSlider>(p, i));
            break;
        case 1:
        case 2:
        case 3:
        case 13:
            controls.push_back(std::make_unique<RivetIndexedControl>(p, i));
            break;
        case 6:
            controls.push_back(std::make_unique<RivetNumberControl>(p, i));
            break;
        case 7:
        case 8:
            controls.push_back(std::make_unique<RivetToggle>(p, i, d.valueRects));
            break;
        default:
            controls.push_back(std::make_unique<RivetBlankControl>(p, i, RivetControl::Options{}));
            break;
        }
    }
    return controls;
}

} // namespace ControlHarness

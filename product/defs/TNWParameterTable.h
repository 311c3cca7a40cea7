// The numeric definition of the product's 24 parameters: plain range, default and the three step
// grids, shared by the DSP and the framework side, which must agree on them exactly.
//
// Threads: constant data, complete before any code runs; any thread reads it without a lock.
#pragma once

#include "dsp/params/TNWParameterRecords.h"

#include <array>
#include <cstdint>

/// Number of product parameters; parameter indices run from 0 to 23 (`param::Index`).
inline constexpr int parameterCount = 24;

/// The parameter indices by name, each equal to its record's position in `parameterSpecs` (the
/// table's identifier stands beside each; the checks below the table hold the two together).
namespace param
{
enum Index : int
{
    masterOnOff = 0,            ///< "power"
    inputGain = 1,              ///< "in"
    compressionAmount = 2,      ///< "cm"
    wowFlutterAmount = 3,       ///< "wf"
    loFiAmount = 4,             ///< "lf"
    outputGain = 5,             ///< "out"
    masterMix = 6,              ///< "mix"
    compAttack = 7,             ///< "cat"
    compRelease = 8,            ///< "cre"
    compStereoLink = 9,         ///< "csl"
    wowFlutterMix = 10,         ///< "wfm"
    wowFlutterSpeed = 11,       ///< "wfs"
    wowFlutterPhase = 12,       ///< "wfp"
    loFiNoiseGain = 13,         ///< "lfng"
    loFiType = 14,              ///< "lft"
    loFiCrunch = 15,            ///< "lfc"
    hqMode = 16,                ///< "hq"
    digitalRefLevel = 17,       ///< "drl"
    sidechainListen = 18,       ///< "scl"
    sidechainExternal = 19,     ///< "sce"
    sidechainTilt = 20,         ///< "sct"
    resetMeters = 21,           ///< "rstm"
    preprocessInputGain = 22,   ///< "ppig"
    postprocessOutputGain = 23, ///< "ppog"
};
} // namespace param

namespace parameter_spec_detail
{
constexpr TNWParameterSpec row(std::int32_t index, const char* identifier, float minValue, float maxValue,
                               float defaultValue, TNWStepRatio precision, TNWStepRatio coarse, TNWStepRatio standard)
{
    TNWParameterSpec s;
    s.index = index;
    s.identifier = identifier;
    s.minValue = minValue;
    s.maxValue = maxValue;
    s.defaultValue = defaultValue;
    s.precisionStep = precision;
    s.coarseStep = coarse;
    s.standardStep = standard;
    return s;
}
constexpr TNWParameterSpec withExtraDecimalBelowTen(TNWParameterSpec s)
{
    s.extraDecimalBelowTen = true;
    return s;
}
constexpr TNWParameterSpec withFinerStepBelowOne(TNWParameterSpec s)
{
    s.finerStepBelowOne = true;
    return s;
}
} // namespace parameter_spec_detail

/// The 24 records in index order. Indexed directly: readers pass parameter indices 0 to 23 only.
/// Units: dB for 1, 5, 13, 17, 22, 23; percent for 2, 3, 4, 6, 10, 15, 19, 20; a time-constant
/// multiplier for 7, 8; degrees for 12; switch position for 0, 9, 16, 18, 21; choice for 11, 14.
inline constexpr std::array<TNWParameterSpec, parameterCount> parameterSpecs = [] {
    using namespace parameter_spec_detail;
    // index, identifier, min, max, default, precision, coarse, standard
    return std::array<TNWParameterSpec, parameterCount>{
        row(0, "power", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}),
        row(1, "in", -24.0f, 12.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}),
        row(2, "cm", 0.0f, 100.0f, 50.0f, {1, 1}, {10, 1}, {1, 1}),
        row(3, "wf", 0.0f, 100.0f, 15.0f, {1, 1}, {10, 1}, {1, 1}),
        row(4, "lf", 0.0f, 100.0f, 50.0f, {1, 1}, {10, 1}, {1, 1}),
        row(5, "out", -24.0f, 12.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}),
        withExtraDecimalBelowTen(row(6, "mix", 0.0f, 100.0f, 100.0f, {1, 1}, {10, 1}, {1, 1})),
        withFinerStepBelowOne(row(7, "cat", 0.1f, 8.0f, 1.0f, {1, 10}, {1, 1}, {1, 10})),
        withFinerStepBelowOne(row(8, "cre", 0.1f, 8.0f, 1.0f, {1, 10}, {1, 1}, {1, 10})),
        row(9, "csl", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}),
        row(10, "wfm", 0.0f, 100.0f, 100.0f, {1, 1}, {10, 1}, {1, 1}),
        row(11, "wfs", 0.0f, 2.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}),
        row(12, "wfp", 0.0f, 360.0f, 0.0f, {1, 1}, {15, 1}, {1, 1}),
        row(13, "lfng", -96.0f, 12.0f, 0.0f, {1, 10}, {3, 1}, {1, 1}),
        row(14, "lft", 0.0f, 2.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}),
        row(15, "lfc", 0.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}),
        row(16, "hq", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}),
        row(17, "drl", -36.0f, 0.0f, -18.0f, {1, 10}, {3, 1}, {1, 2}),
        row(18, "scl", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}),
        row(19, "sce", 0.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}),
        row(20, "sct", -100.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}),
        row(21, "rstm", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}),
        row(22, "ppig", -30.0f, 30.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}),
        row(23, "ppog", -30.0f, 30.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}),
    };
}();

namespace parameter_spec_detail
{
constexpr bool sameText(const char* a, const char* b)
{
    for (; *a != 0 && *a == *b; ++a, ++b)
    {
    }
    return *a == *b;
}
constexpr bool names(param::Index index, const char* identifier)
{
    return parameterSpecs[std::size_t(index)].index == index
           && sameText(parameterSpecs[std::size_t(index)].identifier, identifier);
}
} // namespace parameter_spec_detail

static_assert(parameter_spec_detail::names(param::masterOnOff, "power"));
static_assert(parameter_spec_detail::names(param::inputGain, "in"));
static_assert(parameter_spec_detail::names(param::compressionAmount, "cm"));
static_assert(parameter_spec_detail::names(param::wowFlutterAmount, "wf"));
static_assert(parameter_spec_detail::names(param::loFiAmount, "lf"));
static_assert(parameter_spec_detail::names(param::outputGain, "out"));
static_assert(parameter_spec_detail::names(param::masterMix, "mix"));
static_assert(parameter_spec_detail::names(param::compAttack, "cat"));
static_assert(parameter_spec_detail::names(param::compRelease, "cre"));
static_assert(parameter_spec_detail::names(param::compStereoLink, "csl"));
static_assert(parameter_spec_detail::names(param::wowFlutterMix, "wfm"));
static_assert(parameter_spec_detail::names(param::wowFlutterSpeed, "wfs"));
static_assert(parameter_spec_detail::names(param::wowFlutterPhase, "wfp"));
static_assert(parameter_spec_detail::names(param::loFiNoiseGain, "lfng"));
static_assert(parameter_spec_detail::names(param::loFiType, "lft"));
static_assert(parameter_spec_detail::names(param::loFiCrunch, "lfc"));
static_assert(parameter_spec_detail::names(param::hqMode, "hq"));
static_assert(parameter_spec_detail::names(param::digitalRefLevel, "drl"));
static_assert(parameter_spec_detail::names(param::sidechainListen, "scl"));
static_assert(parameter_spec_detail::names(param::sidechainExternal, "sce"));
static_assert(parameter_spec_detail::names(param::sidechainTilt, "sct"));
static_assert(parameter_spec_detail::names(param::resetMeters, "rstm"));
static_assert(parameter_spec_detail::names(param::preprocessInputGain, "ppig"));
static_assert(parameter_spec_detail::names(param::postprocessOutputGain, "ppog"));
static_assert(param::postprocessOutputGain + 1 == parameterCount, "one name per parameter");

// The instruction-set classes of the platform's block routines, for tests that run every class
// the machine has.
#pragma once

#include "platform/maths/TNWPlatformCPU.h"

#include <array>
#include <ostream>
#include <string>

namespace tnwtest
{
// Lists the instruction-set classes with the processor level and FMA3 support each needs; a
// parameterised test takes its values from platformClasses and asks machineHas before running one.
struct PlatformClass
{
    char const* name;
    tnw::platform::InstructionSet set;
    int level;
    bool fma;
};

inline std::array<PlatformClass, 5> const& platformClasses()
{
    using tnw::platform::InstructionSet;
    static std::array<PlatformClass, 5> const classes{{
        {"TNWSSE41", InstructionSet::SSE41, 5, false},
        {"TNWAVX", InstructionSet::AVX, 7, false},
        {"TNWAVXFMA", InstructionSet::AVXFMA, 7, true},
        {"TNWAVX2FMA", InstructionSet::AVX2FMA, 8, true},
        {"TNWAVX512F", InstructionSet::AVX512F, 9, true},
    }};
    return classes;
}

inline bool machineHas(PlatformClass const& c)
{
    // AVX and AVXFMA share level 7, so the FMA3 check is what tells them apart.
    return tnw::platform::processorLevel() >= c.level && (!c.fma || tnw::platform::processorHasFMA3());
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in PlatformClass's
// namespace.
inline void PrintTo(PlatformClass const& c, std::ostream* os) { *os << c.name; }

struct PlatformClassName
{
    template <typename P>
    std::string operator()(P const& info) const
    {
        return info.param.name;
    }
};
} // namespace tnwtest

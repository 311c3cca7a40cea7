/*
 * Turns CPUID and XCR0 bits into a level from 0 to 9, and that level plus an FMA flag into an
 * instruction-set class. Detection reads registers only through a probe, so the same rules run on
 * real or made-up values. The running processor's level is cached, and hostInstructionSet lowers
 * its class to the cap read from the environment. One name table serves both parsing the cap and
 * printing a class.
 */
#include "platform/maths/TNWPlatformCPU.h"

#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct HardwareProbe final : TNWCPUProbe
{
    void cpuid(unsigned leaf, unsigned regs[4]) const override
    {
        // Leaves 7 and 0xD are indexed by ECX, so the subleaf must be set explicitly.
        __cpuid_count(leaf, 0, regs[0], regs[1], regs[2], regs[3]);
    }
    unsigned long long xcr0() const override
    {
        unsigned lo = 0, hi = 0;
        // Faults unless the operating system has enabled XSAVE, so callers test leaf 1 ECX bit 27
        // first.
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        return (static_cast<unsigned long long>(hi) << 32) | lo;
    }
};

HardwareProbe const hardware;

// Written by the first detection (during static initialisation), only read afterwards.
int cachedLevel = -1;

enum : unsigned
{
    EAX,
    EBX,
    ECX,
    EDX
};
} // namespace

// A ladder: the first missing feature ends it, whatever later bits say. Without ECX bit 19 the
// result is 4 even if AVX is reported.
int tnwDetectLevel(TNWCPUProbe const& probe)
{
    unsigned r[4];
    probe.cpuid(0, r);
    // EAX of leaf 0 is the highest basic leaf; at 0, leaf 1 cannot be asked.
    if (r[EAX] == 0)
        return 0;
    probe.cpuid(1, r);
    unsigned const edx1 = r[EDX], ecx1 = r[ECX];
    if ((edx1 & 0x3808001u) != 0x3808001u)
        return 0;
    int level = 1;
    if (!((edx1 >> 26) & 1u))
        return level;
    level = 2;
    if (!(ecx1 & 1u))
        return level;
    level = 3;
    if (!((ecx1 >> 9) & 1u))
        return level;
    level = 4;
    if (!((ecx1 >> 19) & 1u))
        return level;
    level = 5;
    if ((ecx1 & 0x900000u) != 0x900000u)
        return level;
    level = 6;
    if (!((ecx1 >> 27) & 1u))
        return level;
    unsigned long long const xcr0 = probe.xcr0();
    // Both XMM and YMM state (bits 1 and 2) must be saved by the system: an XCR0 of 3 gives 3 & 6
    // = 2, so the level stays 6.
    if ((xcr0 & 6u) != 6u)
        return level;
    if (!((ecx1 >> 28) & 1u))
        return level;
    level = 7;
    probe.cpuid(7, r);
    // Kept because the leaf 0xD query overwrites r before bit 16 is tested.
    unsigned const ebx7 = r[EBX];
    if (!((ebx7 >> 5) & 1u))
        return level;
    level = 8;
    // AVX-512: the state components must exist (leaf 0xD), the processor must offer AVX-512F
    // (leaf 7 EBX bit 16) and the operating system must save the opmask and upper ZMM state
    // (XCR0 bits 5 to 7); otherwise AVX-512 instructions would fault.
    probe.cpuid(0xD, r);
    if ((r[EAX] & 0x60u) != 0x60u)
        return level;
    if (!((ebx7 >> 16) & 1u))
        return level;
    if ((xcr0 & 0xE0u) != 0xE0u)
        return level;
    return 9;
}

namespace tnw::platform
{
TNWCPUProbe const& hardwareProbe() { return hardware; }

int processorLevel()
{
    if (cachedLevel < 0)
        cachedLevel = tnwDetectLevel(hardware);
    return cachedLevel;
}

bool processorHasFMA3()
{
    if (processorLevel() < 7)
        return false;
    unsigned r[4];
    hardware.cpuid(1, r);
    return (r[ECX] >> 12) & 1u;
}

InstructionSet instructionSetFor(int level, bool fma)
{
    // Level 9 without FMA falls through to AVX, as level 8 does.
    if (level >= 9 && fma)
        return InstructionSet::AVX512F;
    if (level >= 7)
        return fma ? (level >= 8 ? InstructionSet::AVX2FMA : InstructionSet::AVXFMA) : InstructionSet::AVX;
    if (level >= 5)
        return InstructionSet::SSE41;
    return InstructionSet::Generic;
}

InstructionSet hostInstructionSet()
{
    InstructionSet const best = instructionSetFor(processorLevel(), processorHasFMA3());
    // The classes are compared as integers, so the enumerators must stay in ascending order: cap
    // AVX (2) against best AVX2FMA (4) gives AVX.
    InstructionSet const cap = classCap();
    // The classes are nested: each runs on every processor that runs the next one.
    return int(cap) < int(best) ? cap : best;
}

namespace
{
struct NamedSet
{
    char const* name;
    InstructionSet set;
};
constexpr NamedSet namedSets[] = {{"generic", InstructionSet::Generic}, {"sse4.1", InstructionSet::SSE41},
                                  {"avx", InstructionSet::AVX},         {"avx+fma", InstructionSet::AVXFMA},
                                  {"avx2", InstructionSet::AVX2FMA},    {"avx512", InstructionSet::AVX512F}};
} // namespace

// Matching is exact and case-sensitive; "generic" is refused as a cap and treated like an unknown
// name.
InstructionSet classCapNamed(char const* text)
{
    if (text != nullptr)
        for (NamedSet const& named : namedSets)
            if (named.set != InstructionSet::Generic && std::strcmp(text, named.name) == 0)
                return named.set;
    return InstructionSet::AVX512F;
}

InstructionSet classCap()
{
    static InstructionSet const cap = [] {
        char const* text = std::getenv(classCapVariable);
        InstructionSet const named = classCapNamed(text);
        // AVX512F comes back both for "avx512" and for unknown text, so only the second comparison
        // tells them apart.
        if (text != nullptr && *text != '\0' && named == InstructionSet::AVX512F && std::strcmp(text, "avx512") != 0)
            std::fprintf(stderr, "%s=%s names no class (sse4.1, avx, avx+fma, avx2, avx512): ignored\n",
                         classCapVariable, text);
        return named;
    }();
    return cap;
}

char const* instructionSetName(InstructionSet set)
{
    for (NamedSet const& named : namedSets)
        if (named.set == set)
            return named.name;
    return "generic";
}
} // namespace tnw::platform

#include "TNWDispatch.h"

#include <cpuid.h>

#include <stdexcept>

#include "TNWSIMDClasses.h"

TNWSIMD::~TNWSIMD() = default;

namespace
{
struct HardwareProbe final : TNWCPUProbe
{
    void cpuid(unsigned leaf, unsigned regs[4]) const override
    {
        __cpuid_count(leaf, 0, regs[0], regs[1], regs[2], regs[3]);
    }
    unsigned long long xcr0() const override
    {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        return (static_cast<unsigned long long>(hi) << 32) | lo;
    }
};

HardwareProbe const hardware;

// Written by the first detection (during static initialisation), only read afterwards.
int cachedLevel = -1;

enum : unsigned { EAX, EBX, ECX, EDX };

bool leaf1Fma3()
{
    unsigned r[4];
    hardware.cpuid(1, r);
    return (r[ECX] >> 12) & 1u;
}

bool fma3Present()
{
    return TNWCPUDetect::instrset_detect() >= 7 && leaf1Fma3();
}

// The class for a level and FMA flag; shared by the load, GetSIMDFor and vTNW_vSSETestInit.
TNWSIMD* makeClass(int level, bool fma)
{
    if (level >= 9 && fma)
        return new TNWAVX512F;
    if (level >= 8)
        return fma ? static_cast<TNWSIMD*>(new TNWAVX2FMA) : new TNWAVX;
    if (level == 7)
        return fma ? static_cast<TNWSIMD*>(new TNWAVXFMA) : new TNWAVX;
    if (level >= 5)
        return new TNWSSE41;
    return nullptr;
}
} // namespace

int tnwDetectLevel(TNWCPUProbe const& probe)
{
    unsigned r[4];
    probe.cpuid(0, r);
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
    if ((xcr0 & 6u) != 6u)
        return level;
    if (!((ecx1 >> 28) & 1u))
        return level;
    level = 7;
    probe.cpuid(7, r);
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

int TNWCPUDetect::instrset_detect()
{
    if (cachedLevel >= 0)
        return cachedLevel;
    cachedLevel = tnwDetectLevel(hardware);
    return cachedLevel;
}

bool TNWCPUDetect::hasFMA3()
{
    return fma3Present();
}

bool TNWCPUDetect::hasFMA4()
{
    if (instrset_detect() < 7)
        return false;
    unsigned r[4];
    hardware.cpuid(0x80000001u, r);
    return (r[ECX] >> 16) & 1u;
}

bool TNWCPUDetect::hasXOP()
{
    if (instrset_detect() < 7)
        return false;
    unsigned r[4];
    hardware.cpuid(0x80000001u, r);
    return (r[ECX] >> 11) & 1u;
}

TNWSIMD* GetSIMDForHost()
{
    int const level = TNWCPUDetect::instrset_detect();
    bool const fma = level >= 7 && leaf1Fma3();
    TNWSIMD* simd = makeClass(level, fma);
    if (simd == nullptr)
        throw std::runtime_error("vTNW: CPU does not support SSE3");
    return simd;
}

TNWSIMD* GetSIMDFor(int level, bool fma)
{
    return makeClass(level, fma);
}

std::unique_ptr<TNWSIMD> vTNW_activeSIMD(GetSIMDForHost());

void vTNW_vInit() {}

bool vTNW_vSSETestInit(int level, bool fma)
{
    if (level < 5 || TNWCPUDetect::instrset_detect() < level)
        return false;
    if (fma && !fma3Present())
        return false;
    // The new object is made before the old one goes, so a failed allocation leaves the old
    // object active.
    std::unique_ptr<TNWSIMD> replacement(makeClass(level, fma));
    vTNW_activeSIMD = std::move(replacement);
    return true;
}

bool vTNW_wrapperReset()
{
    return vTNW_vSSETestInit(TNWCPUDetect::instrset_detect(), fma3Present());
}

unsigned int vTNW_alignment()
{
    return vTNW_activeSIMD->getAlignment();
}

bool vTNW_isAligned(void const* p)
{
    return ((vTNW_activeSIMD->getAlignment() - 1u) & reinterpret_cast<unsigned long>(p)) == 0;
}

unsigned int vTNW_getNumParallel(float const* p)
{
    unsigned const lanes = vTNW_activeSIMD->getNumParallel(p);
    return lanes > 16u ? lanes : 16u;
}

unsigned int vTNW_getNumParallel(double const* p)
{
    unsigned const lanes = vTNW_activeSIMD->getNumParallel(p);
    return lanes > 8u ? lanes : 8u;
}

void vTNW_setDAZFTZ(bool on)
{
    vTNW_activeSIMD->setDAZFTZ(on);
}

vTNW_dazftzSentry::vTNW_dazftzSentry()
    : savedControlWord(vTNW_activeSIMD->getCSR()),
      setControlWord(savedControlWord | vTNW_activeSIMD->getDAZFTZMask())
{
    if (savedControlWord != setControlWord)
        vTNW_activeSIMD->setCSR(setControlWord);
}

vTNW_dazftzSentry::~vTNW_dazftzSentry()
{
    if (savedControlWord != setControlWord)
        vTNW_activeSIMD->setCSR(savedControlWord);
}

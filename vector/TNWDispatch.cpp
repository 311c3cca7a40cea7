#include "vector/TNWDispatch.h"

#include "platform/maths/TNWPlatformVector.h"

#include "vector/TNWSIMDClasses.h"

#include <stdexcept>

TNWSIMD::~TNWSIMD() = default;

namespace
{
namespace P = tnw::platform;

// A new object of the class; shared by the load, GetSIMDFor and vTNW_vSSETestInit. The platform's
// rules pick the class, so the kernels and the platform routines always agree.
TNWSIMD* makeClass(P::InstructionSet set)
{
    switch (set)
    {
    case P::InstructionSet::AVX512F:
        return new TNWAVX512F;
    case P::InstructionSet::AVX2FMA:
        return new TNWAVX2FMA;
    case P::InstructionSet::AVXFMA:
        return new TNWAVXFMA;
    case P::InstructionSet::AVX:
        return new TNWAVX;
    case P::InstructionSet::SSE41:
        return new TNWSSE41;
    case P::InstructionSet::Generic:
        break;
    }
    return nullptr;
}

bool fma3Present() { return P::processorHasFMA3(); }

unsigned extendedFeatures()
{
    unsigned r[4];
    P::hardwareProbe().cpuid(0x80000001u, r);
    return r[2];
}
} // namespace

int TNWCPUDetect::instrset_detect() { return P::processorLevel(); }

bool TNWCPUDetect::hasFMA3() { return fma3Present(); }

bool TNWCPUDetect::hasFMA4() { return instrset_detect() >= 7 && ((extendedFeatures() >> 16) & 1u); }

bool TNWCPUDetect::hasXOP() { return instrset_detect() >= 7 && ((extendedFeatures() >> 11) & 1u); }

TNWSIMD* GetSIMDForHost()
{
    TNWSIMD* simd = makeClass(P::hostInstructionSet());
    if (simd == nullptr)
        throw std::runtime_error("vTNW: CPU does not support SSE3");
    return simd;
}

TNWSIMD* GetSIMDFor(int level, bool fma) { return makeClass(P::instructionSetFor(level, fma)); }

std::unique_ptr<TNWSIMD> vTNW_activeSIMD(GetSIMDForHost());

namespace
{
// The active object's class, noted wherever the library installs an object (here, after it;
// vTNW_vSSETestInit; vTNW_wrapperReset), so that asking for it costs one load.
P::InstructionSet activeClass = vTNW_activeSIMD->instructionSet();

void install(std::unique_ptr<TNWSIMD> object)
{
    activeClass = object->instructionSet();
    vTNW_activeSIMD = std::move(object);
    P::useInstructionSet(activeClass);
}
} // namespace

tnw::platform::InstructionSet vTNW_activeClass() { return activeClass; }

void vTNW_vInit() {}

bool vTNW_vSSETestInit(int level, bool fma)
{
    if (level < 5 || TNWCPUDetect::instrset_detect() < level)
        return false;
    if (fma && !fma3Present())
        return false;
    // The new object is made before the old one goes, so a failed allocation leaves the old
    // object active.
    std::unique_ptr<TNWSIMD> replacement(makeClass(P::instructionSetFor(level, fma)));
    install(std::move(replacement));
    return true;
}

bool vTNW_wrapperReset()
{
    // The class the load chose (the processor's best, capped by the environment).
    P::InstructionSet const set = P::hostInstructionSet();
    std::unique_ptr<TNWSIMD> replacement(makeClass(set));
    if (replacement == nullptr)
        return false;
    install(std::move(replacement));
    return true;
}

unsigned int vTNW_alignment() { return vTNW_activeSIMD->getAlignment(); }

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

void vTNW_setDAZFTZ(bool on) { vTNW_activeSIMD->setDAZFTZ(on); }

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

// The active table of block routines and the choice of class at load.
#include "platform/maths/TNWPlatformVector.h"

#include "platform/maths/routines/RoutineSets.h"

namespace tnw::platform
{
RoutineTable const& routinesFor(InstructionSet set)
{
    switch (set)
    {
    case InstructionSet::SSE41:
        return sse41Routines;
    case InstructionSet::AVX:
        return avxRoutines;
    case InstructionSet::AVXFMA:
        return avxfmaRoutines;
    case InstructionSet::AVX2FMA:
        return avx2fmaRoutines;
    case InstructionSet::AVX512F:
        return avx512fRoutines;
    case InstructionSet::Generic:
        break;
    }
    return genericRoutines;
}

// Generic from the start (constant initialisation), so that a routine called during another
// unit's static initialisation runs correctly before the processor's class is chosen below.
constinit RoutineTable const* activeRoutines = &genericRoutines;

namespace
{
bool const chosenAtLoad = (activeRoutines = &routinesFor(hostInstructionSet()), true);
}

void useInstructionSet(InstructionSet set) { activeRoutines = &routinesFor(set); }

InstructionSet activeInstructionSet() { return activeRoutines->set; }
} // namespace tnw::platform

// Block routines built without instruction-set flags: the choice until the load has detected the processor.
// Everything here lives in namespace tnw::platform::generic, so the linker cannot mix it with another
// class's code.
#include "RoutineIncludes.h"
#include "RoutineSets.h"

namespace tnw::platform::generic
{
#include "GenericOps.inl"
#include "ScalarOps.inl"
#include "BlockRoutines.inl"
} // namespace tnw::platform::generic

namespace tnw::platform
{
constinit RoutineTable const genericRoutines = generic::routineTable(InstructionSet::Generic);
} // namespace tnw::platform

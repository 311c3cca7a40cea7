// Block routines built without instruction-set flags: the choice until the load has detected the processor.
// Everything here lives in namespace tnw::platform::generic, so the linker cannot mix it with another
// class's code.
#include "platform/maths/routines/RoutineIncludes.h"
#include "platform/maths/routines/RoutineSets.h"

namespace tnw::platform::generic
{
// The parts are included in the order they build on each other.
// clang-format off
#include "platform/maths/routines/GenericOps.inl"
#include "platform/maths/routines/ScalarOps.inl"
#include "platform/maths/routines/BlockRoutines.inl"
// clang-format on
} // namespace tnw::platform::generic

namespace tnw::platform
{
constinit RoutineTable const genericRoutines = generic::routineTable(InstructionSet::Generic);
} // namespace tnw::platform

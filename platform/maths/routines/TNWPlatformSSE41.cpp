// Block routines of TNWSSE41, built with that class's flags: 128-bit vectors.
// Everything here lives in namespace tnw::platform::sse41, so the linker cannot mix it with another
// class's code.
#include "platform/maths/routines/RoutineIncludes.h"
#include "platform/maths/routines/RoutineSets.h"

namespace tnw::platform::sse41
{
constexpr unsigned vectorBytes = 16;
// The parts are included in the order they build on each other.
// clang-format off
#include "platform/maths/routines/VectorOps.inl"
#include "platform/maths/routines/Ops128.inl"
#include "platform/maths/routines/FloatExp.inl"
#include "platform/maths/routines/FloatLog.inl"
#include "platform/maths/routines/DoubleLog.inl"
#include "platform/maths/routines/ScalarOps.inl"
#include "platform/maths/routines/BlockRoutines.inl"
// clang-format on
} // namespace tnw::platform::sse41

namespace tnw::platform
{
constinit RoutineTable const sse41Routines = sse41::routineTable(InstructionSet::SSE41);
} // namespace tnw::platform

// Block routines of TNWSSE41, built with that class's flags: 128-bit vectors.
// Everything here lives in namespace tnw::platform::sse41, so the linker cannot mix it with another
// class's code.
#include "RoutineIncludes.h"
#include "RoutineSets.h"

namespace tnw::platform::sse41
{
constexpr unsigned vectorBytes = 16;
#include "VectorOps.inl"
#include "Ops128.inl"
#include "FloatExp.inl"
#include "FloatLog.inl"
#include "DoubleLog.inl"
#include "ScalarOps.inl"
#include "BlockRoutines.inl"
} // namespace tnw::platform::sse41

namespace tnw::platform
{
constinit RoutineTable const sse41Routines = sse41::routineTable(InstructionSet::SSE41);
} // namespace tnw::platform

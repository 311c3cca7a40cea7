// Block routines of TNWAVXFMA, built with that class's flags: 256-bit vectors (no product is fused).
// Everything here lives in namespace tnw::platform::avxfma, so the linker cannot mix it with another
// class's code.
#include "platform/maths/routines/RoutineIncludes.h"
#include "platform/maths/routines/RoutineSets.h"

namespace tnw::platform::avxfma
{
constexpr unsigned vectorBytes = 32;
// The parts are included in the order they build on each other.
// clang-format off
#include "platform/maths/routines/VectorOps.inl"
#include "platform/maths/routines/Ops256.inl"
#include "platform/maths/routines/FloatExp.inl"
#include "platform/maths/routines/FloatLog.inl"
#include "platform/maths/routines/DoubleLog.inl"
#include "platform/maths/routines/ScalarOps.inl"
#include "platform/maths/routines/BlockRoutines.inl"
// clang-format on
} // namespace tnw::platform::avxfma

namespace tnw::platform
{
constinit RoutineTable const avxfmaRoutines = avxfma::routineTable(InstructionSet::AVXFMA);
} // namespace tnw::platform

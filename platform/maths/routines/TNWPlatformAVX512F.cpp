// Block routines of TNWAVX512F, built with that class's flags: 512-bit vectors (no product is fused).
// Everything here lives in namespace tnw::platform::avx512f, so the linker cannot mix it with another
// class's code.
#include "platform/maths/routines/RoutineIncludes.h"
#include "platform/maths/routines/RoutineSets.h"

namespace tnw::platform::avx512f
{
constexpr unsigned vectorBytes = 64;
// The parts are included in the order they build on each other.
// clang-format off
#include "platform/maths/routines/VectorOps.inl"
#include "platform/maths/routines/Ops512.inl"
#include "platform/maths/routines/FloatExp.inl"
#include "platform/maths/routines/FloatLog.inl"
#include "platform/maths/routines/DoubleLog.inl"
#include "platform/maths/routines/ScalarOps.inl"
#include "platform/maths/routines/BlockRoutines.inl"
// clang-format on
} // namespace tnw::platform::avx512f

namespace tnw::platform
{
constinit RoutineTable const avx512fRoutines = avx512f::routineTable(InstructionSet::AVX512F);
} // namespace tnw::platform

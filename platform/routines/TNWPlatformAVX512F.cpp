// Block routines of TNWAVX512F, built with that class's flags: 512-bit vectors (no product is fused).
// Everything here lives in namespace tnw::platform::avx512f, so the linker cannot mix it with another
// class's code.
#include "RoutineIncludes.h"
#include "RoutineSets.h"

namespace tnw::platform::avx512f
{
constexpr unsigned vectorBytes = 64;
#include "VectorOps.inl"
#include "Ops512.inl"
#include "FloatExp.inl"
#include "FloatLog.inl"
#include "DoubleLog.inl"
#include "ScalarOps.inl"
#include "BlockRoutines.inl"
} // namespace tnw::platform::avx512f

namespace tnw::platform
{
constinit RoutineTable const avx512fRoutines = avx512f::routineTable(InstructionSet::AVX512F);
} // namespace tnw::platform

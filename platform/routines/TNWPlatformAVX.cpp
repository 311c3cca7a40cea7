// Block routines of TNWAVX, built with that class's flags: 256-bit vectors.
// Everything here lives in namespace tnw::platform::avx, so the linker cannot mix it with another
// class's code.
#include "RoutineIncludes.h"
#include "RoutineSets.h"

namespace tnw::platform::avx
{
constexpr unsigned vectorBytes = 32;
#include "VectorOps.inl"
#include "Ops256.inl"
#include "FloatExp.inl"
#include "FloatLog.inl"
#include "DoubleLog.inl"
#include "ScalarOps.inl"
#include "BlockRoutines.inl"
} // namespace tnw::platform::avx

namespace tnw::platform
{
constinit RoutineTable const avxRoutines = avx::routineTable(InstructionSet::AVX);
} // namespace tnw::platform

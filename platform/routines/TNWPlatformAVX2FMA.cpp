// Block routines of TNWAVX2FMA, built with that class's flags: 256-bit vectors (no product is fused).
// Everything here lives in namespace tnw::platform::avx2fma, so the linker cannot mix it with another
// class's code.
#include "RoutineIncludes.h"
#include "RoutineSets.h"

namespace tnw::platform::avx2fma
{
constexpr unsigned vectorBytes = 32;
#include "VectorOps.inl"
#include "Ops256.inl"
#include "FloatExp.inl"
#include "FloatLog.inl"
#include "DoubleLog.inl"
#include "ScalarOps.inl"
#include "BlockRoutines.inl"
} // namespace tnw::platform::avx2fma

namespace tnw::platform
{
constinit RoutineTable const avx2fmaRoutines = avx2fma::routineTable(InstructionSet::AVX2FMA);
} // namespace tnw::platform

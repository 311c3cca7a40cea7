// Block routines of TNWAVXFMA, built with that class's flags: 256-bit vectors (no product is fused).
// Everything here lives in namespace tnw::platform::avxfma, so the linker cannot mix it with another
// class's code.
#include "RoutineIncludes.h"
#include "RoutineSets.h"

namespace tnw::platform::avxfma
{
constexpr unsigned vectorBytes = 32;
#include "VectorOps.inl"
#include "Ops256.inl"
#include "FloatExp.inl"
#include "FloatLog.inl"
#include "DoubleLog.inl"
#include "ScalarOps.inl"
#include "BlockRoutines.inl"
} // namespace tnw::platform::avxfma

namespace tnw::platform
{
constinit RoutineTable const avxfmaRoutines = avxfma::routineTable(InstructionSet::AVXFMA);
} // namespace tnw::platform

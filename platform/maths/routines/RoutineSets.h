// The tables of the six classes, each built in its own source with its own flags.
#pragma once

#include "platform/maths/TNWPlatformRoutines.h"

namespace tnw::platform
{
extern RoutineTable const genericRoutines;
extern RoutineTable const sse41Routines;
extern RoutineTable const avxRoutines;
extern RoutineTable const avxfmaRoutines;
extern RoutineTable const avx2fmaRoutines;
extern RoutineTable const avx512fRoutines;
} // namespace tnw::platform

// Headers of the stage kernels' class sources, included before the class namespace opens: the
// vector library's (the system's headers, the classes, the vector functions a kernel calls), the
// kernels' table and records, and the units the crunch's curve is written in (constants only).
#pragma once

#include "vector/kernels/KernelIncludes.h"

#include "product/defs/TNWUnits.h"
#include "product/dsp/kernels/TNWStageKernels.h"

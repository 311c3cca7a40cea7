// Headers of the stage kernels' class sources, included before the class namespace opens: the
// vector library's (the system's headers, the classes, the vector functions a kernel calls), and
// the kernels' table and records.
#pragma once

#include "vector/kernels/KernelIncludes.h"

#include "product/dsp/kernels/TNWStageKernels.h"

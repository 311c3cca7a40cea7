// The five instruction-set classes.
#pragma once

#include "vector/kernels/TNWAVX.h"
#include "vector/kernels/TNWAVX2FMA.h"
#include "vector/kernels/TNWAVX512F.h"
#include "vector/kernels/TNWAVXFMA.h"
#include "vector/kernels/TNWSSE41.h"

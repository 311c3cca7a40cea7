// The five instruction-set classes.
#pragma once

#include "kernels/TNWAVX.h"
#include "kernels/TNWAVX2FMA.h"
#include "kernels/TNWAVX512F.h"
#include "kernels/TNWAVXFMA.h"
#include "kernels/TNWSSE41.h"

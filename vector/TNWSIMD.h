// TNWSIMD: the interface of one instruction-set implementation of the vector kernels.
//
// One const virtual operation per kernel and control operation, in the declaration order of
// TNWSIMDOperations.h. Implementations are stateless; any number of threads may call them at once.
// Kernels check nothing and report nothing; n = 0 touches no memory.
#pragma once

#include "platform/maths/TNWPlatformCPU.h"

#include "vector/TNWSIMDOperations.h"
#include "vector/TNWTypes.h"

class TNWSIMD
{
public:
#define TNW_SIMD_DECLARE_PURE(R, NAME, PARAMS, FAMILY) virtual R NAME PARAMS const = 0;
    TNW_SIMD_OPERATIONS(TNW_SIMD_DECLARE_PURE)
#undef TNW_SIMD_DECLARE_PURE

    virtual ~TNWSIMD();
};

/// Declares every operation of TNWSIMD as a final override; used by the five class headers.
#define TNW_SIMD_DECLARE_OVERRIDE(R, NAME, PARAMS, FAMILY) R NAME PARAMS const override;

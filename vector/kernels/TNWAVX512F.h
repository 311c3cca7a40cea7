// TNWAVX512F: AVX-512F with AVX2 and FMA3; some kernels on 256-bit vectors.
#pragma once

#include "vector/TNWSIMD.h"

class TNWAVX512F final : public TNWSIMD
{
public:
    TNW_SIMD_OPERATIONS(TNW_SIMD_DECLARE_OVERRIDE)
    ~TNWAVX512F() override = default;
};

// TNWAVX: AVX (256-bit floating-point vectors, 128-bit integer vectors), no fused multiply-add.
#pragma once

#include "vector/TNWSIMD.h"

class TNWAVX final : public TNWSIMD
{
public:
    TNW_SIMD_OPERATIONS(TNW_SIMD_DECLARE_OVERRIDE)
    ~TNWAVX() override = default;
};

// TNWAVX2FMA: AVX2 with FMA3.
#pragma once

#include "vector/TNWSIMD.h"

class TNWAVX2FMA final : public TNWSIMD
{
public:
    TNW_SIMD_OPERATIONS(TNW_SIMD_DECLARE_OVERRIDE)
    ~TNWAVX2FMA() override = default;
};

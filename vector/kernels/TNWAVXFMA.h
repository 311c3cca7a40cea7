// TNWAVXFMA: AVX with FMA3.
#pragma once

#include "vector/TNWSIMD.h"

class TNWAVXFMA final : public TNWSIMD
{
public:
    TNW_SIMD_OPERATIONS(TNW_SIMD_DECLARE_OVERRIDE)
    ~TNWAVXFMA() override = default;
};

// TNWSSE41: SSE up to SSE4.1, 128-bit vectors, no fused multiply-add.
#pragma once

#include "vector/TNWSIMD.h"

class TNWSSE41 final : public TNWSIMD
{
public:
    TNW_SIMD_OPERATIONS(TNW_SIMD_DECLARE_OVERRIDE)
    ~TNWSSE41() override = default;
};

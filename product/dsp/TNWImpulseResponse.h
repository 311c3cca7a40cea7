// TNWImpulseResponse: one FIR filter for the convolution engines (the tone equaliser's designs,
// the lo-fi decimators' filters): its taps in natural time order, aligned for the vector library.
//
// Threads: a plain record; built and filled on the thread that builds or updates its owner.
#pragma once

#include "vector/TNWArray.h"

#include <cstdint>

struct TNWImpulseResponse
{
    /// length taps holding the unit impulse (tap 0 = 1), marked as the identity.
    explicit TNWImpulseResponse(std::uint32_t numTaps) : length(numTaps), isIdentity(true), taps(numTaps, true)
    {
        if (length > 0)
            taps[0] = 1.0f;
    }

    std::uint32_t length;
    /// True while the record holds the unit impulse its owner put there instead of a design.
    bool isIdentity;
    TNWArray<float> taps;
};

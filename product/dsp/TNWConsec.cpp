#include "product/dsp/TNWConsec.h"

#include <cassert>

#include "vector/vTNW.h"

template <typename T>
TNWConsecMax<T>::TNWConsecMax(unsigned maxBlockLength, unsigned maxLookAheadLength)
    : TNWConsec<T>(maxBlockLength), maxBlock(maxBlockLength), maxLookAhead(maxLookAheadLength),
      evenPasses(maxBlockLength + maxLookAheadLength, true), oddPasses(maxBlockLength + maxLookAheadLength, true)
{
}

template <typename T>
void TNWConsecMax<T>::process(T const* input, unsigned window, unsigned n)
{
    assert(n >= 1 && n <= maxBlock && window >= 1 && window - 1 <= maxLookAhead);
    T* out = this->output.data();
    if (window == 1)
    {
        vTNW_vCopy(input, out, n);
        return;
    }

    // Doubling spans: after each pass, spans[i] is the largest of `span` inputs from i on; the last
    // pass joins two spans that overlap to cover the window. Whole-vector passes, log2(window) + 1
    // of them, in place of a serial scan per sample.
    unsigned const total = window + n - 1;
    T const* spans = input;
    T* scratch[2] = {evenPasses.data(), oddPasses.data()};
    unsigned span = 1;
    for (unsigned pass = 0; 2 * span <= window; ++pass, span *= 2)
    {
        T* next = scratch[pass % 2];
        vTNW_vMax(spans, spans + span, next, total - 2 * span + 1);
        spans = next;
    }
    vTNW_vMax(spans, spans + (window - span), out, n);
}

template class TNWConsecMax<double>;

#include "product/dsp/TNWConsec.h"

#include <cassert>

#include "vector/vTNW.h"

template <typename T>
TNWConsecMax<T>::TNWConsecMax(unsigned maxBlockLength, unsigned maxLookAheadLength)
    : TNWConsec<T>(maxBlockLength), maxBlock(maxBlockLength), maxLookAhead(maxLookAheadLength),
      prefixMax(maxBlockLength + maxLookAheadLength, true), suffixMax(maxBlockLength + maxLookAheadLength, true)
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

    // Within each window-long block from the start, prefixMax runs forward and suffixMax backward,
    // so any window [i, i + w - 1] is one block's suffix followed by the next block's prefix.
    unsigned const total = window + n - 1;
    T* prefix = prefixMax.data();
    T* suffix = suffixMax.data();
    for (unsigned start = 0; start < total; start += window)
    {
        unsigned const end = (start + window < total) ? start + window : total;
        T m = input[start];
        prefix[start] = m;
        for (unsigned k = start + 1; k < end; ++k)
        {
            m = input[k] > m ? input[k] : m;
            prefix[k] = m;
        }
        m = input[end - 1];
        suffix[end - 1] = m;
        for (unsigned k = end - 1; k-- > start;)
        {
            m = input[k] > m ? input[k] : m;
            suffix[k] = m;
        }
    }
    vTNW_vMax(suffix, prefix + window - 1, out, n);
}

template class TNWConsecMax<double>;

#include "product/dsp/TNWPeakRuns.h"

#include <immintrin.h>

#include "platform/maths/TNWPlatformCPU.h"

namespace tnw::peakruns
{
namespace
{
#define TNW_RUNS_TARGET gnu::target("avx512f,popcnt")

/// The samples of n - i from i that are in a step of eight.
[[TNW_RUNS_TARGET, gnu::always_inline]] inline __mmask8 stepLanes(unsigned n, unsigned i)
{
    return n - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (n - i)) - 1u);
}

/// Which of the step's samples start a run; `before` has the sample before the step in every lane.
[[TNW_RUNS_TARGET, gnu::always_inline]] inline __mmask8 runStarts(__m512d v, __m512d before, __mmask8 lanes,
                                                                 bool firstStep)
{
    __m512d const previous = _mm512_permutex2var_pd(v, _mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 8), before);
    __mmask8 const starts = _mm512_mask_cmp_pd_mask(lanes, v, previous, _CMP_NEQ_UQ);
    return firstStep ? __mmask8(starts | 1u) : starts;
}

[[TNW_RUNS_TARGET, gnu::always_inline]] inline __m512d lastLane(__m512d v)
{
    return _mm512_maskz_permutexvar_pd(0xFF, _mm512_set1_epi64(7), v);
}

/// Each run's first value into firsts; returns the number of runs.
[[TNW_RUNS_TARGET]] unsigned gatherWide(double const* level, double* firsts, unsigned n)
{
    unsigned runs = 0;
    __m512d before = _mm512_setzero_pd();
    for (unsigned i = 0; i < n; i += 8)
    {
        __mmask8 const lanes = stepLanes(n, i);
        __m512d const v = _mm512_maskz_loadu_pd(lanes, level + i);
        __mmask8 const starts = runStarts(v, before, lanes, i == 0);
        _mm512_mask_compressstoreu_pd(firsts + runs, starts, v);
        runs += unsigned(__builtin_popcount(starts));
        before = lastLane(v);
    }
    return runs;
}

/// level[i] = the value firsts holds for sample i's run, in place.
[[TNW_RUNS_TARGET]] void spreadWide(double* level, double const* firsts, unsigned n)
{
    unsigned run = 0;
    __m512d before = _mm512_setzero_pd(); // the sample before the step, as it was
    __m512d carry = _mm512_setzero_pd();  // the value written for it
    __m512i const shifted[3] = {_mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 0), _mm512_set_epi64(5, 4, 3, 2, 1, 0, 1, 0),
                                _mm512_set_epi64(3, 2, 1, 0, 3, 2, 1, 0)};
    for (unsigned i = 0; i < n; i += 8)
    {
        __mmask8 const lanes = stepLanes(n, i);
        __m512d const v = _mm512_maskz_loadu_pd(lanes, level + i);
        __mmask8 const starts = runStarts(v, before, lanes, i == 0);
        // Starts take their run's value, the samples before the first start the carried one; the
        // rest take the value of the nearest start before them (a segmented scan in three steps).
        __m512d out = _mm512_mask_expandloadu_pd(carry, starts, firsts + run);
        run += unsigned(__builtin_popcount(starts));
        unsigned const lowest = starts & (0u - starts);
        unsigned known = lowest != 0 ? (starts | (lowest - 1u)) & 0xFFu : 0xFFu;
        for (unsigned step = 0; step < 3; ++step)
        {
            unsigned const distance = 1u << step;
            __mmask8 const take = __mmask8(~known & (0xFFu << distance));
            out = _mm512_mask_mov_pd(out, take, _mm512_maskz_permutexvar_pd(0xFF, shifted[step], out));
            known = (known | (known << distance)) & 0xFFu;
        }
        _mm512_mask_storeu_pd(level + i, lanes, out);
        before = lastLane(v);
        carry = lastLane(out);
    }
}
#undef TNW_RUNS_TARGET
} // namespace

unsigned gather(double const* level, double* firsts, unsigned n, bool wide)
{
    if (wide)
        return gatherWide(level, firsts, n);
    firsts[0] = level[0];
    unsigned runs = 1;
    for (unsigned i = 1; i < n; ++i)
    {
        firsts[runs] = level[i];
        runs += level[i] != level[i - 1] ? 1u : 0u;
    }
    return runs;
}

void spread(double* level, double const* firsts, unsigned runs, unsigned n, bool wide)
{
    if (wide)
    {
        spreadWide(level, firsts, n);
        return;
    }
    // Backwards, so that each comparison still sees the values before they are replaced.
    unsigned run = runs - 1;
    for (unsigned i = n - 1; i > 0; --i)
    {
        bool const starts = level[i] != level[i - 1];
        level[i] = firsts[run];
        run -= starts ? 1u : 0u;
    }
    level[0] = firsts[0];
}

bool wideAvailable()
{
    return tnw::platform::processorLevel() >= 9;
}
} // namespace tnw::peakruns

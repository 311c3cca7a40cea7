/*
 * Reaches the stage kernels through vTNW_activeSIMD, so the class active at the moment of the call
 * decides which one runs. Nothing is checked or kept here, and the records go on by pointer, so
 * the caller's own states are what the kernels advance.
 */
#include "vector/vTNW_Stages.h"

#include "vector/TNWDispatch.h"

void vTNW_vBoundedCopy(float const* in, float limit, float* out, unsigned int n)
{
    vTNW_activeSIMD->vBoundedCopy(in, limit, out, n);
}

unsigned int vTNW_vRunFirsts(double const* x, double* firsts, unsigned int n)
{
    return vTNW_activeSIMD->vRunFirsts(x, firsts, n);
}

void vTNW_vRunSpread(double* x, double const* firsts, unsigned int runs, unsigned int n)
{
    vTNW_activeSIMD->vRunSpread(x, firsts, runs, n);
}

void vTNW_vReadSixPoint(double const* src, double const* p, double* out, unsigned int n)
{
    vTNW_activeSIMD->vReadSixPoint(src, p, out, n);
}

void vTNW_vReadQuadratic(double const* src, double const* p, double* out, unsigned int n)
{
    vTNW_activeSIMD->vReadQuadratic(src, p, out, n);
}

void vTNW_vCrunchPair(TNWCrunchPair* run, unsigned int n)
{
    vTNW_activeSIMD->vCrunchPair(run, n);
}

void vTNW_vWindowPeakLog(TNWWindowPeak const* peak)
{
    vTNW_activeSIMD->vWindowPeakLog(peak);
}

void vTNW_vHumAndNoise(TNWHumAndNoise const* block)
{
    vTNW_activeSIMD->vHumAndNoise(block);
}

void vTNW_vShapeDelayedGain(TNWDelayedGain const* gain)
{
    vTNW_activeSIMD->vShapeDelayedGain(gain);
}

void vTNW_vWowRead(TNWWowRead const* read)
{
    vTNW_activeSIMD->vWowRead(read);
}

double vTNW_vSmoothGain(TNWGainSmoothing const* block)
{
    // The AVX2 and AVX-512 classes fuse multiply-adds here, so a change of active class can change
    // the last bits of the result.
    return vTNW_activeSIMD->vSmoothGain(block);
}

double vTNW_smoothingDecay(double exponent, double const* decayTable)
{
    return vTNW_activeSIMD->smoothingDecay(exponent, decayTable);
}

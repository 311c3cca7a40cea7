/*
 * Passes each call to the object behind vTNW_activeSIMD, read anew every time, so the class active
 * at that moment does the work.
 */
#include "vector/vTNW_Sequences.h"

#include "vector/TNWDispatch.h"

void vTNW_vBoundedCopy(float const* in, float limit, float* out, unsigned int n)
{
    vTNW_activeSIMD->vBoundedCopy(in, limit, out, n);
}

unsigned int vTNW_vRunFirsts(double const* x, double* firsts, unsigned int n)
{
    // For x = 3, 3, 7 this returns 2 with 3, 7 in firsts.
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

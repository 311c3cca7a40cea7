// The operations of TNWSIMD, in declaration order (one line per operation).
// X(result, name, (parameter types), family) is expanded once for the abstract
// interface and once per instruction-set class, so the six declarations never drift.
// family: control, arith (element-wise arithmetic), shaping, signal or sequence (vTNW_Sequences.h).
#pragma once

// Lists the kernel interface once as an X-macro, so that one line here becomes one virtual
// function. TNWSIMD expands the list into pure virtual declarations and the five class headers
// expand it into overrides, so a line added here leaves a class abstract in definition terms until
// its member is written too. The parameter list carries its own parentheses, which lets its commas
// pass through as a single macro argument. Overloads are separate lines told apart by their
// parameter types. Line order is declaration order, so code built against another order must be
// rebuilt. A // comment inside the list would swallow the continued lines after it.
#define TNW_SIMD_OPERATIONS(X) \
    X(void, vBiquadProcess, (double*, unsigned int, double const*, double*, unsigned int), signal) \
    X(void, vBiquadProcess, (float*, unsigned int, float const*, float*, unsigned int), signal) \
    X(unsigned int, getAlignment, (), control) \
    X(bool, getIsAligned, (float const*), control) \
    X(bool, getIsAligned, (double const*), control) \
    X(unsigned int, getNumParallel, (float const*), control) \
    X(unsigned int, getNumParallel, (double const*), control) \
    X(void, mean, (float const*, float*, unsigned int), signal) \
    X(void, mean, (double const*, double*, unsigned int), signal) \
    X(void, meanSq, (float const*, float*, unsigned int), signal) \
    X(void, meanSq, (double const*, double*, unsigned int), signal) \
    X(void, sumSq, (float const*, float*, unsigned int), signal) \
    X(void, sumSq, (double const*, double*, unsigned int), signal) \
    X(void, svDiv, (float, float const*, float*, unsigned int), arith) \
    X(void, svDiv, (double, double const*, double*, unsigned int), arith) \
    X(void, vAbs, (float const*, float*, unsigned int), arith) \
    X(void, vAbs, (double const*, double*, unsigned int), arith) \
    X(void, vAdd, (float const*, float*, unsigned int), arith) \
    X(void, vAdd, (double const*, double*, unsigned int), arith) \
    X(void, vAdd, (float const*, float const*, float*, unsigned int), arith) \
    X(void, vAdd, (double const*, double const*, double*, unsigned int), arith) \
    X(void, vAddMul, (float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vAddMul, (double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vComplexToReal, (float const*, float*, float*, unsigned int), signal) \
    X(void, vComplexToReal, (double const*, double*, double*, unsigned int), signal) \
    X(void, vComplexToReal, (TNWComplex<float> const*, float*, float*, unsigned int), signal) \
    X(void, vComplexToReal, (TNWComplex<double> const*, double*, double*, unsigned int), signal) \
    X(void, vConv, (float const*, int, float const*, int, float*, int, unsigned int, unsigned int), signal) \
    X(void, vConv, (double const*, int, double const*, int, double*, int, unsigned int, unsigned int), signal) \
    X(void, vCopySign, (float const*, float const*, float*, unsigned int), shaping) \
    X(void, vCopySign, (double const*, double const*, double*, unsigned int), shaping) \
    X(void, vCrossfade, (float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vCrossfade, (double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vDiv, (float const*, float const*, float*, unsigned int), arith) \
    X(void, vDiv, (double const*, double const*, double*, unsigned int), arith) \
    X(void, dotProduct, (float const*, float const*, float*, unsigned int), signal) \
    X(void, dotProduct, (double const*, double const*, double*, unsigned int), signal) \
    X(void, dotProduct2, (float const*, float const*, float const*, float*, float*, unsigned int), signal) \
    X(void, dotProduct2, (double const*, double const*, double const*, double*, double*, unsigned int), signal) \
    X(long, getDAZFTZMask, (), control) \
    X(long, getCSR, (), control) \
    X(void, setCSR, (long), control) \
    X(void, setDAZFTZ, (bool), control) \
    X(void, vClip, (float const*, float, float, float*, unsigned int), shaping) \
    X(void, vClip, (double const*, double, double, double*, unsigned int), shaping) \
    X(void, vClr, (float*, unsigned int), arith) \
    X(void, vClr, (double*, unsigned int), arith) \
    X(void, vDownsample, (float const*, int, float const*, unsigned int, float*, unsigned int), signal) \
    X(void, vDownsample, (double const*, int, double const*, unsigned int, double*, unsigned int), signal) \
    X(void, vDownsample2, (float const*, float const*, int, float const*, unsigned int, float*, float*, unsigned int), \
      signal) \
    X(void, vDownsample2, \
      (double const*, double const*, int, double const*, unsigned int, double*, double*, unsigned int), signal) \
    X(void, vUpsample, (float const*, int, float const*, unsigned int, float*, unsigned int), signal) \
    X(void, vFill, (float*, float, unsigned int), arith) \
    X(void, vFill, (double*, double, unsigned int), arith) \
    X(void, vFloor, (float const*, float*, unsigned int), shaping) \
    X(void, vFloor, (double const*, double*, unsigned int), shaping) \
    X(void, vFrac, (float const*, float*, unsigned int), shaping) \
    X(void, vFrac, (double const*, double*, unsigned int), shaping) \
    X(void, vInterpQuad, (float const*, float const*, float*, unsigned int), shaping) \
    X(void, vInterpQuad, (double const*, double const*, double*, unsigned int), shaping) \
    X(void, vMax, (float const*, float const*, float*, unsigned int), shaping) \
    X(void, vMax, (double const*, double const*, double*, unsigned int), shaping) \
    X(void, vMaxMag, (float const*, float const*, float*, unsigned int), shaping) \
    X(void, vMaxMag, (double const*, double const*, double*, unsigned int), shaping) \
    X(void, vMidSide, (float const*, float const*, float*, float*, unsigned int, bool), signal) \
    X(void, vMidSide, (double const*, double const*, double*, double*, unsigned int, bool), signal) \
    X(void, vMul, (float const*, float*, unsigned int), arith) \
    X(void, vMul, (double const*, double*, unsigned int), arith) \
    X(void, vMul, (float const*, float const*, float*, unsigned int), arith) \
    X(void, vMul, (double const*, double const*, double*, unsigned int), arith) \
    X(void, vMul, (int const*, float const*, int*, unsigned int), arith) \
    X(void, vMul, (int const*, double const*, int*, unsigned int), arith) \
    X(void, vMulAdd, (float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vMulAdd, (double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vMulMul, (float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vMulMul, (double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vMulMulAdd, (float const*, float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vMulMulAdd, (double const*, double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vMulMulSub, (float const*, float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vMulMulSub, (double const*, double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vMulSub, (float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vMulSub, (double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vNeg, (float const*, float*, unsigned int), arith) \
    X(void, vNeg, (double const*, double*, unsigned int), arith) \
    X(void, vPoly, (float const*, float const*, unsigned int, float*, unsigned int), shaping) \
    X(void, vPoly, (double const*, double const*, unsigned int, double*, unsigned int), shaping) \
    X(void, vRec, (float const*, float*, unsigned int), arith) \
    X(void, vRec, (double const*, double*, unsigned int), arith) \
    X(void, vsDiv, (float const*, float, float*, unsigned int), arith) \
    X(void, vsDiv, (double const*, double, double*, unsigned int), arith) \
    X(void, vSignSplit, (float const*, float*, float*, unsigned int, bool), shaping) \
    X(void, vSignSplit, (double const*, double*, double*, unsigned int, bool), shaping) \
    X(void, vSortIndex, (float const*, int*, unsigned int, bool), signal) \
    X(void, vSortIndex, (double const*, int*, unsigned int, bool), signal) \
    X(void, vSub, (float const*, float const*, float*, unsigned int), arith) \
    X(void, vSub, (double const*, double const*, double*, unsigned int), arith) \
    X(void, vsAdd, (float const*, float, float*, unsigned int), arith) \
    X(void, vsAdd, (double const*, double, double*, unsigned int), arith) \
    X(void, vsAdd, (int const*, int, int*, unsigned int), arith) \
    X(void, vsMul, (float const*, float, float*, unsigned int), arith) \
    X(void, vsMul, (double const*, double, double*, unsigned int), arith) \
    X(void, vsMul, (int const*, int, int*, unsigned int), arith) \
    X(void, vsMulAdd, (float const*, float, float const*, float*, unsigned int), arith) \
    X(void, vsMulAdd, (double const*, double, double const*, double*, unsigned int), arith) \
    X(void, vsMulsAdd, (float const*, float, float, float*, unsigned int), arith) \
    X(void, vsMulsAdd, (double const*, double, double, double*, unsigned int), arith) \
    X(void, vsMulsMulAdd, (float const*, float, float const*, float, float*, unsigned int), arith) \
    X(void, vsMulsMulAdd, (double const*, double, double const*, double, double*, unsigned int), arith) \
    X(void, vSubMul, (float const*, float const*, float const*, float*, unsigned int), arith) \
    X(void, vSubMul, (double const*, double const*, double const*, double*, unsigned int), arith) \
    X(void, vSubsMul, (float const*, float const*, float, float*, unsigned int), arith) \
    X(void, vSubsMul, (double const*, double const*, double, double*, unsigned int), arith) \
    X(void, vSq, (float*, unsigned int), arith) \
    X(void, vSq, (double*, unsigned int), arith) \
    X(void, vSq, (float const*, float*, unsigned int), arith) \
    X(void, vSq, (double const*, double*, unsigned int), arith) \
    X(void, vSwap, (float*, float*, unsigned int), arith) \
    X(void, vSwap, (double*, double*, unsigned int), arith) \
    X(void, vTabi, (float const*, float, float, float const*, unsigned int, float*, unsigned int), shaping) \
    X(void, vTabi, (double const*, double, double, double const*, unsigned int, double*, unsigned int), shaping) \
    X(void, vTabiExtrp, (float const*, float, float, float const*, unsigned int, float*, unsigned int), shaping) \
    X(void, vTabiExtrp, (double const*, double, double, double const*, unsigned int, double*, unsigned int), shaping) \
    X(void, vThreshold, (float const*, float, float*, unsigned int), shaping) \
    X(void, vThreshold, (double const*, double, double*, unsigned int), shaping) \
    X(void, vThreshSignedConst, (float const*, float, float, float*, unsigned int), shaping) \
    X(void, vThreshSignedConst, (double const*, double, double, double*, unsigned int), shaping) \
    X(void, vSignedThreshold, (float const*, float, float*, unsigned int), shaping) \
    X(void, vSignedThreshold, (double const*, double, double*, unsigned int), shaping) \
    X(void, vTri, (float const*, float, float, float*, unsigned int), shaping) \
    X(void, vTri, (double const*, double, double, double*, unsigned int), shaping) \
    X(void, vTriNorm, (float const*, float*, unsigned int), shaping) \
    X(void, vTriNorm, (double const*, double*, unsigned int), shaping) \
    X(void, vParabolaWave, (double const*, double, double const*, double*, unsigned int), shaping) \
    X(void, vParabolaWaveRamp, (double, double, double, double const*, double*, unsigned int), shaping) \
    X(void, zvAdd, (float const*, float const*, float const*, float const*, float*, float*, unsigned int), signal) \
    X(void, zvAdd, (double const*, double const*, double const*, double const*, double*, double*, unsigned int), \
      signal) \
    X(void, zvMul, (TNWComplex<float> const*, TNWComplex<float> const*, TNWComplex<float>*, unsigned int), signal) \
    X(void, zvMul, (TNWComplex<double> const*, TNWComplex<double> const*, TNWComplex<double>*, unsigned int), signal) \
    X(void, zvMul, \
      (TNWSplitComplex<float> const*, TNWSplitComplex<float> const*, TNWSplitComplex<float> const*, unsigned int), \
      signal) \
    X(void, zvMul, \
      (TNWSplitComplex<double> const*, TNWSplitComplex<double> const*, TNWSplitComplex<double> const*, unsigned int), \
      signal) \
    X(void, zvMul, (TNWSplitComplex<float>*, TNWSplitComplex<float> const*, unsigned int), signal) \
    X(void, zvMul, (TNWSplitComplex<double>*, TNWSplitComplex<double> const*, unsigned int), signal) \
    X(void, zvMulAdd, (TNWComplex<float> const*, TNWComplex<float> const*, TNWComplex<float>*, unsigned int), signal) \
    X(void, zvMulAdd, (TNWComplex<double> const*, TNWComplex<double> const*, TNWComplex<double>*, unsigned int), \
      signal) \
    X(void, zvMulAdd, (float const*, float const*, float const*, float const*, float*, float*, unsigned int), signal) \
    X(void, zvMulAdd, (double const*, double const*, double const*, double const*, double*, double*, unsigned int), \
      signal) \
    X(void, zvMulAdd2, \
      (float const*, float const*, float const*, float const*, float const*, float const*, float*, float*, float*, \
       float*, unsigned int), \
      signal) \
    X(void, zvMulAdd2, \
      (double const*, double const*, double const*, double const*, double const*, double const*, double*, double*, \
       double*, double*, unsigned int), \
      signal) \
    X(void, pause, (), control) \
    X(tnw::platform::InstructionSet, instructionSet, (), control) \
    X(void, vBoundedCopy, (float const*, float, float*, unsigned int), sequence) \
    X(unsigned int, vRunFirsts, (double const*, double*, unsigned int), sequence) \
    X(void, vRunSpread, (double*, double const*, unsigned int, unsigned int), sequence) \
    X(void, vReadSixPoint, (double const*, double const*, double*, unsigned int), sequence) \
    X(void, vReadQuadratic, (double const*, double const*, double*, unsigned int), sequence)

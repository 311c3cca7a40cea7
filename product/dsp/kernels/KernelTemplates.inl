// The templates the product's stage kernels are built from, included inside each class namespace
// after its traits (Class): the vector library's sequence and shaping kernels they build on, the
// crunch's curve, then the stage kernels and the gain smoothing.
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/SequenceKernels.inl"
#include "vector/kernels/ShapingKernels.inl"
#include "product/dsp/kernels/CrunchCurve.inl"
#include "product/dsp/kernels/StageKernels.inl"
#include "product/dsp/kernels/SmoothingKernels.inl"
// clang-format on

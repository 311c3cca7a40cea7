// The kernel templates of the families, instantiated inside the class namespace.
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ArithmeticKernels.inl"
#include "vector/kernels/ShapingKernels.inl"
#include "vector/kernels/SignalKernels.inl"
#include "vector/kernels/SequenceKernels.inl"
// clang-format on

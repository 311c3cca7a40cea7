// The kernel templates of the families, instantiated inside the class namespace.
#include "vector/kernels/ArithmeticKernels.inl"
#include "vector/kernels/ShapingKernels.inl"
#include "vector/kernels/SignalKernels.inl"
#include "vector/kernels/SequenceKernels.inl"

// The kernel templates of the three families, instantiated inside the class namespace.
#include "ArithmeticKernels.inl"
#include "ShapingKernels.inl"
#include "SignalKernels.inl"

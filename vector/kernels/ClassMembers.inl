// Member definitions of TNW_CLASS: the control operations here, the kernels in the family files.
// Included at global scope by each class source after its namespace TNW_NS is complete.

void TNW_CLASS::pause() const { _mm_pause(); }
tnw::platform::InstructionSet TNW_CLASS::instructionSet() const { return TNW_NS::Class::instructionSet; }
unsigned int TNW_CLASS::getAlignment() const { return TNW_NS::Class::alignment; }
bool TNW_CLASS::getIsAligned(float const* p) const
{
    return reinterpret_cast<std::uintptr_t>(p) % TNW_NS::Class::alignment == 0;
}
bool TNW_CLASS::getIsAligned(double const* p) const
{
    return reinterpret_cast<std::uintptr_t>(p) % TNW_NS::Class::alignment == 0;
}
unsigned int TNW_CLASS::getNumParallel(float const*) const { return TNW_NS::Class::Vf::W; }
unsigned int TNW_CLASS::getNumParallel(double const*) const { return TNW_NS::Class::Vd::W; }
long TNW_CLASS::getDAZFTZMask() const { return 0x8040; }
long TNW_CLASS::getCSR() const { return static_cast<long>(_mm_getcsr()); }
void TNW_CLASS::setCSR(long value) const { _mm_setcsr(static_cast<unsigned>(value)); }
void TNW_CLASS::setDAZFTZ(bool on) const
{
    unsigned csr = _mm_getcsr();
    _mm_setcsr(on ? (csr | 0x40u) : (csr & ~0x40u));
    csr = _mm_getcsr();
    _mm_setcsr(on ? (csr | 0x8000u) : (csr & ~0x8000u));
}

// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ArithmeticMembers.inl"
#include "vector/kernels/ShapingMembers.inl"
#include "vector/kernels/SignalMembers.inl"
#include "vector/kernels/SequenceMembers.inl"
// clang-format on

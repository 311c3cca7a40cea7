// Processor identification (CPUID, XGETBV) and the instruction-set classes built from it.
//
// One detection serves both the vector library's kernels and the platform's block routines, so a
// machine always runs the kernels and the platform routines of the same class.
#pragma once

/// Raw processor queries, replaceable in tests so the level rules can be checked on any machine.
struct TNWCPUProbe
{
    virtual ~TNWCPUProbe() = default;
    /// Writes EAX, EBX, ECX, EDX of CPUID(leaf, subleaf 0).
    virtual void cpuid(unsigned leaf, unsigned regs[4]) const = 0;
    /// Value of extended control register 0 (XGETBV(0)); only asked once OSXSAVE is reported.
    virtual unsigned long long xcr0() const = 0;
};

/// Instruction-set level computed from the probe (no caching):
/// 0: no usable SSE ... 5: SSE4.1, 6: SSE4.2+POPCNT, 7: AVX (OS-enabled), 8: AVX2, 9: AVX-512F (OS-enabled).
int tnwDetectLevel(TNWCPUProbe const& probe);

namespace tnw::platform
{
/// The running processor's CPUID and XGETBV.
TNWCPUProbe const& hardwareProbe();

/// Level of the running processor, detected once and cached (the first call happens during
/// static initialisation, later calls only read).
int processorLevel();

/// FMA3 usable: AVX is OS-enabled (level 7 or more) and CPUID leaf 1 reports FMA.
bool processorHasFMA3();

/// The instruction-set classes. Generic is the plain build without instruction-set flags; it
/// runs only until the load has chosen a class, and below SSE4.1.
enum class InstructionSet
{
    Generic,
    SSE41,
    AVX,
    AVXFMA,
    AVX2FMA,
    AVX512F
};

/// The class for a level and FMA flag: AVX-512F needs FMA; AVX2 without FMA runs the AVX class.
InstructionSet instructionSetFor(int level, bool fma);

/// The class that the running processor gets: its best one, capped by classCap().
InstructionSet hostInstructionSet();

/// The environment variable that caps the class for measurement (docs/performance.md).
inline constexpr char const* classCapVariable = "HALDEN_SIMD_MAX_CLASS";

/// The cap that `text` names: "sse4.1", "avx", "avx+fma", "avx2" (with FMA) or "avx512"; AVX512F
/// (no cap) for null, the empty text or an unknown name. A cap only ever lowers the class: the
/// class chosen is the lower of the processor's best and the cap.
InstructionSet classCapNamed(char const* text);

/// classCapNamed of the variable, read once (at the first call, during static initialisation).
/// An unknown name is reported once on standard error and ignored.
InstructionSet classCap();

/// The class's name as the variable takes it ("generic" for Generic).
char const* instructionSetName(InstructionSet set);
} // namespace tnw::platform

// Processor detection, the choice of instruction-set class, the process-wide active object and
// the floating-point control (MXCSR) helpers.
//
// Threads: the active object is stateless and may be used from any number of threads. MXCSR is a
// per-thread register: vTNW_setDAZFTZ and vTNW_dazftzSentry act on the calling thread only.
// vTNW_vSSETestInit and vTNW_wrapperReset replace the active object without synchronisation and
// must not run while another thread uses the library.
#pragma once

#include "platform/maths/TNWPlatformCPU.h"

#include "vector/TNWSIMD.h"

#include <memory>

/// Instruction-set level of the running processor (0 to 9), detected once and cached.
class TNWCPUDetect
{
public:
    /// 0: no usable SSE ... 5: SSE4.1, 6: SSE4.2+POPCNT, 7: AVX (OS-enabled), 8: AVX2, 9: AVX-512F (OS-enabled).
    static int instrset_detect();
    static bool hasFMA3();
    /// AMD's FMA4 and XOP: no class uses them; kept for the detection interface.
    static bool hasFMA4();
    static bool hasXOP();
};

/// New object of the class for the running processor: its best one, lowered by the environment's
/// cap where one is set (HALDEN_SIMD_MAX_CLASS, tnw::platform::classCap).
/// Throws std::runtime_error("vTNW: CPU does not support SSE3") below SSE4.1.
TNWSIMD* GetSIMDForHost();

/// New object of the class for the given level and FMA flag; null below level 5. Caller owns it.
TNWSIMD* GetSIMDFor(int level, bool fma);

/// The process-wide active object, created during the library's static initialisation.
extern std::unique_ptr<TNWSIMD> vTNW_activeSIMD;

/// The class of the active object as the library installed it (at load, vTNW_vSSETestInit,
/// vTNW_wrapperReset): the one class the program runs. The platform's routines follow it, and an
/// application's own per-class kernels choose theirs by it, so that every kernel of a block runs
/// the same class. One load: cheap enough to ask before every kernel call.
tnw::platform::InstructionSet vTNW_activeClass();

/// Kept for the interface only: does nothing, the library initialises itself at load.
void vTNW_vInit();

/// Installs a lower (or equal) class than the processor allows, for the kernels and the platform
/// routines alike; false (and nothing changed) when the processor lacks the level or FMA3, or
/// when level < 5.
bool vTNW_vSSETestInit(int level, bool fma);

/// Re-installs the class that the load chose.
bool vTNW_wrapperReset();

/// Alignment in bytes of the active class.
unsigned int vTNW_alignment();
/// True when p is a multiple of the active class's alignment.
bool vTNW_isAligned(void const* p);
/// A count whose multiples are whole vectors in every class: 16 for float.
unsigned int vTNW_getNumParallel(float const* p);
/// A count whose multiples are whole vectors in every class: 8 for double.
unsigned int vTNW_getNumParallel(double const* p);
/// Sets (true) or clears (false) denormals-are-zero and flush-to-zero on the calling thread.
void vTNW_setDAZFTZ(bool on);

/// Scope guard: sets DAZ and FTZ on the calling thread if either is clear, and restores the whole
/// saved MXCSR word at the end of the scope only if it changed it. Must be destroyed on the thread
/// that created it.
class vTNW_dazftzSentry
{
public:
    vTNW_dazftzSentry();
    ~vTNW_dazftzSentry();
    vTNW_dazftzSentry(vTNW_dazftzSentry const&) = delete;
    vTNW_dazftzSentry& operator=(vTNW_dazftzSentry const&) = delete;

private:
    long long savedControlWord;
    long long setControlWord;
};

/*
 * Checks how an instruction-set level is derived from processor registers, which SIMD class
 * follows from a level and an FMA flag, and how the process-wide active object is queried,
 * replaced and restored. The detection tests feed hand-built registers through the probe
 * interface, so their results do not depend on the machine; the tests that run kernels or install
 * classes depend on what the real processor supports. State shared between tests is the active
 * object, which a fixture resets after each test that replaces it, and the floating-point control
 * word, which each test that changes it saves first and writes back last.
 */
#include "platform/maths/TNWPlatformVector.h"

#include "vector/TNWDispatch.h"
#include "vector/TNWSIMDClasses.h"

#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <typeinfo>

namespace
{
/// A processor described by its CPUID registers and XCR0.
struct FakeProbe final : TNWCPUProbe
{
    std::map<unsigned, std::array<unsigned, 4>> leaves;
    unsigned long long xcr = 0;
    // Mutable because xcr0() is const; the count lets a test prove that the register was not read
    // at all.
    mutable int xgetbvCalls = 0;

    void cpuid(unsigned leaf, unsigned regs[4]) const override
    {
        // A leaf that was never filled in reads as four zero registers, so any feature bit looked
        // up there is absent. find() is used because operator[] would insert an entry and cannot
        // be called from a const method.
        auto it = leaves.find(leaf);
        for (int i = 0; i < 4; ++i)
            regs[i] = it == leaves.end() ? 0u : it->second[i];
    }
    unsigned long long xcr0() const override
    {
        ++xgetbvCalls;
        return xcr;
    }
};

// Indices into a leaf's four values, in the order in which cpuid() hands them out.
enum : int
{
    EAX,
    EBX,
    ECX,
    EDX
};

/// A processor that passes every test up to `level` (0..9); bits for higher levels clear.
FakeProbe processorAt(int level)
{
    FakeProbe p;
    // Leaf 0 reports the highest supported leaf in EAX. It must reach 0xD, otherwise the leaves
    // filled in below would count as unsupported.
    p.leaves[0] = {0xD, 0, 0, 0};
    // operator[] creates the leaf with zeroed registers, and references to map elements stay valid
    // while other leaves are added. The conditions below accumulate: level 3, for example, sets
    // the bits of levels 1, 2 and 3.
    auto& l1 = p.leaves[1];
    auto& l7 = p.leaves[7];
    auto& ld = p.leaves[0xD];
    (void)l7;
    (void)ld;
    if (level >= 1)
        l1[EDX] |= 0x3808001u;
    if (level >= 2)
        l1[EDX] |= 1u << 26;
    if (level >= 3)
        l1[ECX] |= 1u;
    if (level >= 4)
        l1[ECX] |= 1u << 9;
    if (level >= 5)
        l1[ECX] |= 1u << 19;
    // Bits 20 and 23 are set together, as one step of the scale.
    if (level >= 6)
        l1[ECX] |= 0x900000u;
    if (level >= 7)
    {
        // Level 7 needs three things at once: OSXSAVE (bit 27), AVX (bit 28), and XCR0 bits 1 and
        // 2, which say that the system saves XMM and YMM state.
        l1[ECX] |= (1u << 27) | (1u << 28);
        p.xcr |= 6u;
    }
    if (level >= 8)
        p.leaves[7][EBX] |= 1u << 5;
    if (level >= 9)
    {
        // Level 9 also rests on three separate sources: the state components reported by leaf 0xD,
        // the AVX-512F bit in leaf 7, and the enabled bits in XCR0, which end up as 6 | 0xE0 =
        // 0xE6.
        p.leaves[0xD][EAX] |= 0x60u;
        p.leaves[7][EBX] |= 1u << 16;
        p.xcr |= 0xE0u;
    }
    return p;
}
} // namespace

TEST(CPUDetect, LevelsFromRegisters)
{
    for (int level = 0; level <= 9; ++level)
        EXPECT_EQ(tnwDetectLevel(processorAt(level)), level) << "processor built for level " << level;

    FakeProbe noLeaves = processorAt(9);
    // Only leaf 0 changes; every feature bit of level 9 is still present, so a result of 0 shows
    // that the highest supported leaf is respected.
    noLeaves.leaves[0] = {0, 0, 0, 0};
    EXPECT_EQ(tnwDetectLevel(noLeaves), 0);
}

TEST(CPUDetect, AvxNeedsOperatingSystemSupport)
{
    FakeProbe p = processorAt(8);
    // The value 2 keeps XMM state (bit 1) and drops YMM state (bit 2). The result falls from 8 to
    // 6, not to 7, because both AVX levels depend on YMM.
    p.xcr = 2; // YMM state not saved by the operating system
    EXPECT_EQ(tnwDetectLevel(p), 6);

    FakeProbe noOsxsave = processorAt(8);
    // AVX, AVX2 and the XCR0 value all stay in place, so the missing OSXSAVE bit alone brings the
    // level down to 6. On a real processor XGETBV faults without that bit, hence the call count
    // below.
    noOsxsave.leaves[1][ECX] &= ~(1u << 27);
    EXPECT_EQ(tnwDetectLevel(noOsxsave), 6);
    EXPECT_EQ(noOsxsave.xgetbvCalls, 0) << "XGETBV must not run without OSXSAVE";
}

TEST(CPUDetect, Avx512NeedsFeatureBitAndOperatingSystemState)
{
    FakeProbe noFeature = processorAt(9);
    noFeature.leaves[7][EBX] &= ~(1u << 16);
    EXPECT_EQ(tnwDetectLevel(noFeature), 8) << "state components alone are not AVX-512F";

    FakeProbe noOsState = processorAt(9);
    // The value 6 still enables XMM and YMM, so AVX2 survives and the level drops by just one.
    noOsState.xcr = 6;
    EXPECT_EQ(tnwDetectLevel(noOsState), 8) << "opmask/ZMM state not enabled by the system";

    FakeProbe noComponents = processorAt(9);
    noComponents.leaves[0xD][EAX] = 0;
    EXPECT_EQ(tnwDetectLevel(noComponents), 8);
}

TEST(CPUDetect, CachedLevelIsStable)
{
    int const first = TNWCPUDetect::instrset_detect();
    EXPECT_EQ(TNWCPUDetect::instrset_detect(), first);
    EXPECT_GE(first, 5) << "the test machine runs the library, so it has SSE4.1";
}

TEST(Dispatch, ChoiceTable)
{
    struct Row
    {
        int level;
        bool fma;
        char const* expected; // nullptr: no class
    };
    // The FMA flag matters from level 7 up: with it, 7, 8 and 9 give three different classes, and
    // without it all three give TNWAVX. Levels 5 and 6 ignore it, anything below 5 has no class,
    // and 10 is treated like 9.
    Row const rows[] = {
        {10, true, "TNWAVX512F"}, {9, true, "TNWAVX512F"}, {9, false, "TNWAVX"}, {8, true, "TNWAVX2FMA"},
        {8, false, "TNWAVX"},     {7, true, "TNWAVXFMA"},  {7, false, "TNWAVX"}, {6, true, "TNWSSE41"},
        {6, false, "TNWSSE41"},   {5, true, "TNWSSE41"},   {4, false, nullptr},  {0, true, nullptr},
    };
    auto nameOf = [](TNWSIMD const* s) -> std::string {
        if (dynamic_cast<TNWSSE41 const*>(s))
            return "TNWSSE41";
        if (dynamic_cast<TNWAVX const*>(s))
            return "TNWAVX";
        if (dynamic_cast<TNWAVXFMA const*>(s))
            return "TNWAVXFMA";
        if (dynamic_cast<TNWAVX2FMA const*>(s))
            return "TNWAVX2FMA";
        if (dynamic_cast<TNWAVX512F const*>(s))
            return "TNWAVX512F";
        return "?";
    };
    for (Row const& r : rows)
    {
        // The caller owns the returned object. Rows for classes the processor lacks are fine here,
        // because the object is just created and its type examined; no kernel runs.
        std::unique_ptr<TNWSIMD> s(GetSIMDFor(r.level, r.fma));
        if (r.expected == nullptr)
            EXPECT_EQ(s, nullptr) << "level " << r.level;
        else
        {
            ASSERT_NE(s, nullptr) << "level " << r.level;
            EXPECT_EQ(nameOf(s.get()), r.expected) << "level " << r.level << " fma " << r.fma;
        }
    }
}

class ClassProperties : public tnwtest::SimdClassTest
{};

TEST_P(ClassProperties, AlignmentLanesAndMask)
{
    // The pointers are never read; their types select the float or the double overload.
    float const* f = nullptr;
    double const* d = nullptr;
    EXPECT_EQ(simd->getAlignment(), cls().alignment);
    EXPECT_EQ(simd->getNumParallel(f), cls().floatLanes);
    EXPECT_EQ(simd->getNumParallel(d), cls().doubleLanes);
    EXPECT_EQ(simd->getDAZFTZMask(), 0x8040);

    // The 64-byte alignment fixes the outcome of each offset below: block + 1 is 4 bytes in, block
    // + 8 is 32 and block + 4 is 16.
    alignas(64) static float block[64];
    EXPECT_TRUE(simd->getIsAligned(block));
    EXPECT_FALSE(simd->getIsAligned(block + 1));
    // 32 bytes past a 64-byte boundary: aligned for every class but the 64-byte one.
    EXPECT_EQ(simd->getIsAligned(block + 8), cls().alignment <= 32);
    // Sixteen bytes in is still a proper address for a double, but a vector boundary only for
    // classes with 16-byte alignment.
    EXPECT_EQ(simd->getIsAligned(reinterpret_cast<double const*>(block + 4)), cls().alignment <= 16);
}

TEST_P(ClassProperties, NamesItsOwnClass)
{
    // The class an application's own per-class kernels follow (vTNW_activeClass).
    EXPECT_EQ(simd->instructionSet(), tnw::platform::instructionSetFor(cls().level, cls().fma));
}

TEST_P(ClassProperties, DenormalModeBitsAndControlWord)
{
    // Kept because switching the mode off clears both bits even if they were set on entry, so that
    // call cannot stand in for a restore.
    long const original = simd->getCSR();
    simd->setDAZFTZ(true);
    EXPECT_EQ(simd->getCSR(), original | 0x8040);
    simd->setDAZFTZ(false);
    EXPECT_EQ(simd->getCSR(), original & ~0x8040L);
    simd->setCSR(original);
    EXPECT_EQ(simd->getCSR(), original);
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(ClassProperties);

/// Restores the class chosen at load after each test that replaces the active object.
class ActiveObject : public ::testing::Test
{
protected:
    // GoogleTest runs TearDown even when an ASSERT ends the test early, so a failing test cannot
    // leave its class active for the next one.
    void TearDown() override { ASSERT_TRUE(vTNW_wrapperReset()); }
};

TEST_F(ActiveObject, TestInitInstallsLowerClassesAndRefusesOthers)
{
    TNWSIMD* const loaded = vTNW_activeSIMD.get();
    // The type is recorded, not the pointer, since the object may be replaced below; a type_info
    // lives until the program ends.
    std::type_info const& loadedType = typeid(*loaded);

    // Level 5 is the lowest that has a class, so a machine able to run the library accepts it.
    ASSERT_TRUE(vTNW_vSSETestInit(5, false));
    EXPECT_NE(dynamic_cast<TNWSSE41*>(vTNW_activeSIMD.get()), nullptr);
    EXPECT_EQ(vTNW_alignment(), 16u);

    // Comparing this pointer after each refusal shows that the very same object stayed, not merely
    // one of the same class.
    TNWSIMD* const sse = vTNW_activeSIMD.get();
    EXPECT_FALSE(vTNW_vSSETestInit(4, false));
    EXPECT_EQ(vTNW_activeSIMD.get(), sse) << "a refused request leaves the active object alone";
    EXPECT_FALSE(vTNW_vSSETestInit(TNWCPUDetect::instrset_detect() + 1, false));
    EXPECT_EQ(vTNW_activeSIMD.get(), sse);
    // Refusal for lack of FMA3 can be observed only on a processor without it.
    if (!TNWCPUDetect::hasFMA3())
    {
        EXPECT_FALSE(vTNW_vSSETestInit(7, true));
        EXPECT_EQ(vTNW_activeSIMD.get(), sse);
    }

    ASSERT_TRUE(vTNW_wrapperReset());
    EXPECT_EQ(typeid(*vTNW_activeSIMD), loadedType) << "reset re-installs the class the load chose";
}

TEST_F(ActiveObject, QueriesFollowTheActiveClass)
{
    alignas(64) static char block[128];
    for (auto const& c : tnwtest::simdClasses())
    {
        if (!tnwtest::processorRuns(c))
        {
            std::cout << "[ SKIPPED ] " << c.name << " not supported by this processor\n";
            continue;
        }
        ASSERT_TRUE(vTNW_vSSETestInit(c.level, c.fma)) << c.name;
        EXPECT_EQ(vTNW_alignment(), c.alignment) << c.name;
        // The exported queries answer 16 floats and 8 doubles, 64 bytes either way, whichever
        // class is active; the object's own getNumParallel gives the lanes of its class instead.
        EXPECT_EQ(vTNW_getNumParallel(static_cast<float const*>(nullptr)), 16u) << c.name;
        EXPECT_EQ(vTNW_getNumParallel(static_cast<double const*>(nullptr)), 8u) << c.name;
        EXPECT_TRUE(vTNW_isAligned(block)) << c.name;
        EXPECT_EQ(vTNW_isAligned(block + 32), c.alignment <= 32) << c.name;
        EXPECT_FALSE(vTNW_isAligned(block + 4)) << c.name;
    }
}

TEST_F(ActiveObject, PlatformRoutinesRunTheKernelsClass)
{
    namespace P = tnw::platform;
    // At load: the processor's class for both.
    EXPECT_EQ(P::activeInstructionSet(),
              P::instructionSetFor(TNWCPUDetect::instrset_detect(), TNWCPUDetect::hasFMA3()));
    EXPECT_EQ(P::activeInstructionSet(), P::hostInstructionSet());
    for (auto const& c : tnwtest::simdClasses())
    {
        if (!tnwtest::processorRuns(c))
            continue;
        ASSERT_TRUE(vTNW_vSSETestInit(c.level, c.fma)) << c.name;
        EXPECT_EQ(P::activeInstructionSet(), P::instructionSetFor(c.level, c.fma)) << c.name;
        EXPECT_EQ(vTNW_activeClass(), P::instructionSetFor(c.level, c.fma)) << c.name;
        // A fresh object for the same request serves as the reference for the dynamic type of the
        // active one.
        std::unique_ptr<TNWSIMD> const same(GetSIMDFor(c.level, c.fma));
        EXPECT_EQ(typeid(*vTNW_activeSIMD), typeid(*same)) << c.name;
    }
    ASSERT_TRUE(vTNW_vSSETestInit(5, false));
    EXPECT_FALSE(vTNW_vSSETestInit(4, false));
    EXPECT_EQ(P::activeInstructionSet(), P::InstructionSet::SSE41) << "a refused request changes neither";
    EXPECT_EQ(vTNW_activeClass(), P::InstructionSet::SSE41);
    ASSERT_TRUE(vTNW_wrapperReset());
    EXPECT_EQ(P::activeInstructionSet(), P::hostInstructionSet());
    EXPECT_EQ(vTNW_activeClass(), P::hostInstructionSet());
}

TEST(Dispatch, HostClassMatchesProcessor)
{
    std::unique_ptr<TNWSIMD> host(GetSIMDForHost());
    int const level = TNWCPUDetect::instrset_detect();
    bool const fma = TNWCPUDetect::hasFMA3();
    std::unique_ptr<TNWSIMD> expected(GetSIMDFor(level, fma));
    EXPECT_EQ(typeid(*host), typeid(*expected));
    // This holds only while the active object is the one chosen at load, which is why tests that
    // replace it must reset it.
    EXPECT_EQ(typeid(*vTNW_activeSIMD), typeid(*expected));
    EXPECT_EQ(vTNW_activeClass(), vTNW_activeSIMD->instructionSet());
}

namespace
{
unsigned readCsr() { return static_cast<unsigned>(vTNW_activeSIMD->getCSR()); }
} // namespace

TEST(DazFtz, SentrySetsBothBitsAndRestoresTheWholeWord)
{
    long const original = vTNW_activeSIMD->getCSR();
    // Starts with both bits clear, so the sentry has something to change and must restore the word
    // when its scope ends.
    vTNW_activeSIMD->setCSR(original & ~0x8040L);
    long const clear = vTNW_activeSIMD->getCSR();
    {
        vTNW_dazftzSentry sentry;
        EXPECT_EQ(readCsr() & 0x8040u, 0x8040u);
        // Changes inside the scope (rounding mode) are undone at its end.
        vTNW_activeSIMD->setCSR(vTNW_activeSIMD->getCSR() | 0x6000);
    }
    EXPECT_EQ(vTNW_activeSIMD->getCSR(), clear);

    // The opposite start: both bits are already set, so the sentry changes nothing and the
    // rounding bits set inside the scope outlive it.
    vTNW_activeSIMD->setCSR(original | 0x8040);
    long const set = vTNW_activeSIMD->getCSR();
    {
        vTNW_dazftzSentry sentry;
        EXPECT_EQ(vTNW_activeSIMD->getCSR(), set) << "nothing to change when both bits are set";
        vTNW_activeSIMD->setCSR(set | 0x6000);
    }
    EXPECT_EQ(vTNW_activeSIMD->getCSR(), set | 0x6000) << "a sentry that changed nothing restores nothing";
    // Without this the rounding bits left behind above would affect floating-point results in
    // later tests on this thread.
    vTNW_activeSIMD->setCSR(original);
}

TEST(DazFtz, ExportedSwitchChangesOnlyTheTwoBits)
{
    long const original = vTNW_activeSIMD->getCSR();
    vTNW_setDAZFTZ(true);
    EXPECT_EQ(vTNW_activeSIMD->getCSR(), original | 0x8040);
    vTNW_setDAZFTZ(false);
    EXPECT_EQ(vTNW_activeSIMD->getCSR(), original & ~0x8040L);
    // The switch does not remember the earlier mode, so the saved word is written back here.
    vTNW_activeSIMD->setCSR(original);
}

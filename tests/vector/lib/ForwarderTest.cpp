// The exported forwarders hand every argument unchanged and in order to the same-named kernel of
// the active object; the few that do more (biquad with no stages, option enumerations, 180/pi,
// split records, packed element-0 correction) do exactly that much. Checked with a recording
// active object, so no kernel runs.
#include "vector/vTNW.h"

#include "tests/support/KernelHarness.h"
#include "tests/vector/lib/RecordingSIMD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using tnwtest::callText;
using tnwtest::RecordingTest;

namespace
{
// Pairs one deferred forwarder call with the log text it must leave behind. forwardCases builds a
// table of these, and runCases empties the recorder's log, runs each call and compares the single
// entry it finds. The expected text is made when the table is built, the call happens only later,
// so whatever a call refers to has to outlive the building of the table.
struct ForwardCase
{
    std::string label;
    std::function<void()> call;
    std::string expected;
};

// Distinct addresses that are never dereferenced: the recorder only prints them.
template <typename P>
P* fake(std::uintptr_t k)
{
    // Keys are spaced 256 bytes apart, so fake<T>(1) is address 256 and fake<T>(2) is 512. The
    // element type plays no part in the address: two pointers of different types made with the
    // same key are equal, so every key within one table must differ. Key 0 would give a null
    // pointer.
    return reinterpret_cast<P*>(k * 256);
}

// Builds the table for the forwarders tested in both precisions. T picks the overload through the
// pointer types. Overloads that share a name, such as the in-place and three-array vAdd, get
// separate rows whose labels tell them apart in a failure message.
template <typename T>
std::vector<ForwardCase> forwardCases()
{
    using C = TNWComplex<T>;
    // Every pointer below has its own key, so two swapped arguments of the same type change the
    // recorded text and fail the comparison.
    T const* a = fake<T>(1);
    T const* b = fake<T>(2);
    T const* c = fake<T>(3);
    T const* d = fake<T>(4);
    T* o = fake<T>(5);
    T* o2 = fake<T>(6);
    T* o3 = fake<T>(7);
    T* o4 = fake<T>(8);
    int const* ia = fake<int>(9);
    int* io = fake<int>(10);
    C const* ca = fake<C>(11);
    C const* cb = fake<C>(12);
    C* co = fake<C>(13);
    // Both scalars are exact in float and in double, and they differ, so exchanging s and t in a
    // call such as vTNW_vTri would show.
    T const s = T(1.25);
    T const t = T(-3.5);
    unsigned const n = 37;

    // Records with distinct fields; static so that the lambdas can refer to them.
    static TNWSplitComplex<T> sa{fake<T>(20), fake<T>(21)};
    // The lambdas run after this function has returned. A [=] capture does not copy a static, so
    // they use these very records, which still exist by then; ordinary locals taken by reference
    // would be gone.
    static TNWSplitComplex<T> sb{fake<T>(22), fake<T>(23)};
    static TNWSplitComplex<T> sacc{fake<T>(24), fake<T>(25)};

    // Most rows expect the arguments back as given. The others state what the forwarder changes: a
    // mode or sort type becomes a bool that is true just for the named option tested, so mode 7
    // and type 5 give false; vRad2Deg becomes vsMul with a factor chosen by the size of T; a split
    // destination is handed on as its two arrays; and the packed flag of the zvMulAdd family is
    // dropped, since the expected text ends with n.
    return {
        {"dotProduct", [=] { vTNW_dotProduct(a, b, o, n); }, callText("dotProduct", a, b, o, n)},
        {"dotProduct2", [=] { vTNW_dotProduct2(a, b, c, o, o2, n); }, callText("dotProduct2", a, b, c, o, o2, n)},
        {"meanSq", [=] { vTNW_meanSq(a, o, n); }, callText("meanSq", a, o, n)},
        {"sumSq", [=] { vTNW_sumSq(a, o, n); }, callText("sumSq", a, o, n)},
        {"svDiv", [=] { vTNW_svDiv(s, a, o, n); }, callText("svDiv", s, a, o, n)},
        {"vAdd in place", [=] { vTNW_vAdd(a, o, n); }, callText("vAdd", a, o, n)},
        {"vAdd", [=] { vTNW_vAdd(a, b, o, n); }, callText("vAdd", a, b, o, n)},
        {"vAddMul", [=] { vTNW_vAddMul(a, b, c, o, n); }, callText("vAddMul", a, b, c, o, n)},
        {"vComplexToReal flat", [=] { vTNW_vComplexToReal(a, o, o2, n); }, callText("vComplexToReal", a, o, o2, n)},
        {"vComplexToReal complex", [=] { vTNW_vComplexToReal(ca, o, o2, n); },
         callText("vComplexToReal", ca, o, o2, n)},
        {"vCrossfade", [=] { vTNW_vCrossfade(a, b, c, o, n); }, callText("vCrossfade", a, b, c, o, n)},
        {"vDownsample", [=] { vTNW_vDownsample(a, 3, b, 7u, o, n); }, callText("vDownsample", a, 3, b, 7u, o, n)},
        {"vDownsample2", [=] { vTNW_vDownsample2(a, b, 3, c, 7u, o, o2, n); },
         callText("vDownsample2", a, b, 3, c, 7u, o, o2, n)},
        {"vFill", [=] { vTNW_vFill(o, s, n); }, callText("vFill", o, s, n)},
        {"vMul in place", [=] { vTNW_vMul(a, o, n); }, callText("vMul", a, o, n)},
        {"vMul", [=] { vTNW_vMul(a, b, o, n); }, callText("vMul", a, b, o, n)},
        {"vMul integer", [=] { vTNW_vMul(ia, b, io, n); }, callText("vMul", ia, b, io, n)},
        {"vMulAdd", [=] { vTNW_vMulAdd(a, b, c, o, n); }, callText("vMulAdd", a, b, c, o, n)},
        {"vMulMul", [=] { vTNW_vMulMul(a, b, c, o, n); }, callText("vMulMul", a, b, c, o, n)},
        {"vMulMulAdd", [=] { vTNW_vMulMulAdd(a, b, c, d, o, n); }, callText("vMulMulAdd", a, b, c, d, o, n)},
        {"vMulMulSub", [=] { vTNW_vMulMulSub(a, b, c, d, o, n); }, callText("vMulMulSub", a, b, c, d, o, n)},
        {"vMulSub", [=] { vTNW_vMulSub(a, b, c, o, n); }, callText("vMulSub", a, b, c, o, n)},
        {"vPoly", [=] { vTNW_vPoly(a, b, 5u, o, n); }, callText("vPoly", a, b, 5u, o, n)},
        {"vRec", [=] { vTNW_vRec(a, o, n); }, callText("vRec", a, o, n)},
        {"vsAdd", [=] { vTNW_vsAdd(a, s, o, n); }, callText("vsAdd", a, s, o, n)},
        {"vsMul", [=] { vTNW_vsMul(a, s, o, n); }, callText("vsMul", a, s, o, n)},
        {"vsMulAdd", [=] { vTNW_vsMulAdd(a, s, b, o, n); }, callText("vsMulAdd", a, s, b, o, n)},
        {"vsMulsMulAdd", [=] { vTNW_vsMulsMulAdd(a, s, b, t, o, n); }, callText("vsMulsMulAdd", a, s, b, t, o, n)},
        {"vSignedThreshold", [=] { vTNW_vSignedThreshold(a, s, o, n); }, callText("vSignedThreshold", a, s, o, n)},
        {"vSignSplit", [=] { vTNW_vSignSplit(a, o, o2, n, true); }, callText("vSignSplit", a, o, o2, n, true)},
        {"vSq in place", [=] { vTNW_vSq(o, n); }, callText("vSq", o, n)},
        {"vSq", [=] { vTNW_vSq(a, o, n); }, callText("vSq", a, o, n)},
        {"vSub", [=] { vTNW_vSub(a, b, o, n); }, callText("vSub", a, b, o, n)},
        {"vSubMul", [=] { vTNW_vSubMul(a, b, c, o, n); }, callText("vSubMul", a, b, c, o, n)},
        {"vSubsMul", [=] { vTNW_vSubsMul(a, b, s, o, n); }, callText("vSubsMul", a, b, s, o, n)},
        {"vSwap", [=] { vTNW_vSwap(o, o2, n); }, callText("vSwap", o, o2, n)},
        {"vTabiExtrp", [=] { vTNW_vTabiExtrp(a, s, t, b, 9u, o, n); }, callText("vTabiExtrp", a, s, t, b, 9u, o, n)},
        {"vTri", [=] { vTNW_vTri(a, s, t, o, n); }, callText("vTri", a, s, t, o, n)},
        {"vTriNorm", [=] { vTNW_vTriNorm(a, o, n); }, callText("vTriNorm", a, o, n)},
        {"zvAdd", [=] { vTNW_zvAdd(a, b, c, d, o, o2, n); }, callText("zvAdd", a, b, c, d, o, o2, n)},
        {"zvMul interleaved", [=] { vTNW_zvMul(ca, cb, co, n); }, callText("zvMul", ca, cb, co, n)},
        {"zvMul split in place", [=] { vTNW_zvMul(&sa, &sb, n); },
         callText("zvMul", &sa, static_cast<TNWSplitComplex<T> const*>(&sb), n)},
        {"zvMulAdd interleaved", [=] { vTNW_zvMulAdd(ca, cb, co, n); }, callText("zvMulAdd", ca, cb, co, n)},
        {"vBiquadProcess", [=] { vTNW_vBiquadProcess(o, n, a, o2, 3u); }, callText("vBiquadProcess", o, n, a, o2, 3u)},
        {"vMidSide mode 0", [=] { vTNW_vMidSide(a, b, o, o2, n, vTNW_vMidSide_LRtoMS); },
         callText("vMidSide", a, b, o, o2, n, true)},
        {"vMidSide mode 1", [=] { vTNW_vMidSide(a, b, o, o2, n, vTNW_vMidSide_MStoLR); },
         callText("vMidSide", a, b, o, o2, n, false)},
        {"vMidSide mode 7", [=] { vTNW_vMidSide(a, b, o, o2, n, static_cast<vTNW_vMidSide_Mode>(7)); },
         callText("vMidSide", a, b, o, o2, n, false)},
        {"vSortIndex ascending", [=] { vTNW_vSortIndex(a, io, n, vTNW_vSortIndex_Ascending); },
         callText("vSortIndex", a, io, n, true)},
        {"vSortIndex type 5", [=] { vTNW_vSortIndex(a, io, n, static_cast<vTNW_vSortIndex_Type>(5)); },
         callText("vSortIndex", a, io, n, false)},
        {"vComplexToReal to split", [=] { vTNW_vComplexToReal(ca, &sacc, n); },
         callText("vComplexToReal", ca, sacc.realp, sacc.imagp, n)},
        {"vRad2Deg", [=] { vTNW_vRad2Deg(a, o, n); },
         callText("vsMul", a, sizeof(T) == 4 ? T(57.29578f) : T(57.29577951308232), o, n)},
        {"zvMulAdd six arrays", [=] { vTNW_zvMulAdd(a, b, c, d, o, o2, n, false); },
         callText("zvMulAdd", a, b, c, d, o, o2, n)},
        {"zvMulAdd records", [=] { vTNW_zvMulAdd(&sa, &sb, &sacc, n, false); },
         callText("zvMulAdd", static_cast<T const*>(sa.realp), static_cast<T const*>(sa.imagp),
                  static_cast<T const*>(sb.realp), static_cast<T const*>(sb.imagp), sacc.realp, sacc.imagp, n)},
        {"zvMulAdd2", [=] { vTNW_zvMulAdd2(a, b, c, d, a, b, o, o2, o3, o4, n, false); },
         callText("zvMulAdd2", a, b, c, d, a, b, o, o2, o3, o4, n)},
    };
}

// Returns void because ASSERT_EQ leaves the function it stands in. A wrong number of log entries
// therefore ends this table only, and the caller goes on to its next one. The type text is just a
// prefix for failure messages.
void runCases(std::vector<ForwardCase> const& cases, std::vector<std::string>& calls, char const* type)
{
    for (auto const& fc : cases)
    {
        // The log must be emptied before each call, otherwise entries would pile up and the count
        // of one would fail from the second case on.
        calls.clear();
        fc.call();
        // This has to be fatal: with an empty log, calls[0] on the next line would read past the
        // end. It also catches a forwarder that calls two kernels or calls one twice.
        ASSERT_EQ(calls.size(), 1u) << type << " " << fc.label;
        EXPECT_EQ(calls[0], fc.expected) << type << " " << fc.label;
    }
}
} // namespace

// Runs three tables: the forwarders common to both precisions, those tested here with one element
// type, and the sequence kernels.
TEST_F(RecordingTest, ForwardersHandTheirArgumentsToTheKernelUnchanged)
{
    runCases(forwardCases<float>(), calls(), "float");
    runCases(forwardCases<double>(), calls(), "double");

    // These keys repeat some used in forwardCases. That does no harm, because each entry is
    // compared only with its own expected text; they need to be distinct just within this table.
    int const* ia = fake<int>(1);
    int* io = fake<int>(2);
    double const* x = fake<double>(3);
    double const* tab = fake<double>(4);
    double* out = fake<double>(5);
    // These records are plain locals, and the rows using them capture by reference. That works
    // because runCases finishes all calls before the test function leaves its scope.
    TNWSplitComplex<double> const ra{fake<double>(6), fake<double>(7)};
    TNWSplitComplex<double> const rb{fake<double>(8), fake<double>(9)};
    TNWSplitComplex<double> const ro{fake<double>(10), fake<double>(11)};
    // The last two rows expect the same text although one passes three records and the other six
    // bare arrays. The six-array call never sees ra, rb and ro themselves, so the match rests on
    // the records' fields and not on their addresses.
    runCases(
        {
            {"vsAdd int", [=] { vTNW_vsAdd(ia, -4, io, 9u); }, callText("vsAdd", ia, -4, io, 9u)},
            {"vsMul int", [=] { vTNW_vsMul(ia, 6, io, 9u); }, callText("vsMul", ia, 6, io, 9u)},
            {"vTabi double", [=] { vTNW_vTabi(x, 511.5, 1023.0, tab, 2047u, out, 9u); },
             callText("vTabi", x, 511.5, 1023.0, tab, 2047u, out, 9u)},
            {"vThreshSignedConst double", [=] { vTNW_vThreshSignedConst(x, 0.5, 2.0, out, 9u); },
             callText("vThreshSignedConst", x, 0.5, 2.0, out, 9u)},
            {"vParabolaWave double", [=] { vTNW_vParabolaWave(x, 0.5, tab, out, 9u); },
             callText("vParabolaWave", x, 0.5, tab, out, 9u)},
            {"vParabolaWaveRamp double", [=] { vTNW_vParabolaWaveRamp(0.25, 0.125, 0.5, tab, out, 9u); },
             callText("vParabolaWaveRamp", 0.25, 0.125, 0.5, tab, out, 9u)},
            {"vUpsample float", [=] { vTNW_vUpsample(fake<float>(15), 4, fake<float>(16), 337u, fake<float>(17), 9u); },
             callText("vUpsample", static_cast<float const*>(fake<float>(15)), 4,
                      static_cast<float const*>(fake<float>(16)), 337u, fake<float>(17), 9u)},
            {"zvMul three records", [&] { vTNW_zvMul(&ra, &rb, &ro, 9u); }, callText("zvMul", &ra, &rb, &ro, 9u)},
            {"zvMul six arrays", [&] { vTNW_zvMul(ra.realp, ra.imagp, rb.realp, rb.imagp, ro.realp, ro.imagp, 9u); },
             callText("zvMul", &ra, &rb, &ro, 9u)},
        },
        calls(), "single");

    // The sequence kernels (vTNW_Sequences.h). Those with a result run on the recorder's real
    // class, so they get what they read: real runs.
    float const* fa = fake<float>(12);
    float* fo = fake<float>(13);
    double* io2 = fake<double>(14);
    // Real memory is needed here, since this kernel reads its input. The values 1, 1, 2 form two
    // runs, hence the result 2. Being static, both arrays can be used in a lambda that captures
    // nothing.
    static double const levels[3] = {1.0, 1.0, 2.0};
    static double firsts[3];
    // The log holds arguments but no results, so the value returned by vTNW_vRunFirsts is checked
    // inside its own lambda.
    runCases(
        {
            {"vBoundedCopy", [=] { vTNW_vBoundedCopy(fa, 1000.0f, fo, 9u); },
             callText("vBoundedCopy", fa, 1000.0f, fo, 9u)},
            {"vRunFirsts", [] { EXPECT_EQ(vTNW_vRunFirsts(levels, firsts, 3u), 2u); },
             callText("vRunFirsts", static_cast<double const*>(levels), static_cast<double*>(firsts), 3u)},
            {"vRunSpread", [=] { vTNW_vRunSpread(io2, x, 2u, 9u); }, callText("vRunSpread", io2, x, 2u, 9u)},
            {"vReadSixPoint", [=] { vTNW_vReadSixPoint(x, tab, out, 9u); }, callText("vReadSixPoint", x, tab, out, 9u)},
            {"vReadQuadratic", [=] { vTNW_vReadQuadratic(x, tab, out, 9u); },
             callText("vReadQuadratic", x, tab, out, 9u)},
            {"pause", [] { vTNW_pause(); }, callText("pause")},
        },
        calls(), "sequence");
}

// With zero stages the forwarder must return before it reaches the kernel, in contrast to the
// packed multiply-add below, which still calls its kernel when n is 0.
TEST_F(RecordingTest, BiquadWithNoStagesDoesNotReachTheActiveObject)
{
    float x[3] = {1, 2, 3};
    float d[2] = {5, 6};
    float const coeffs[6] = {2, 0, 0, 1, 0, 0};
    vTNW_vBiquadProcess(x, 3, coeffs, d, 0);
    double xd[1] = {7};
    // With no stages the coefficient and state pointers are not needed, so null is accepted for
    // both.
    vTNW_vBiquadProcess(xd, 1, nullptr, nullptr, 0);
    // Nothing clears the log in this test, so the check covers both calls above and relies on the
    // fixture starting with an empty log.
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(d[1], 6.0f);
    EXPECT_EQ(xd[0], 7.0);
}

TEST_F(RecordingTest, PackedMultiplyAddWithNoElementsTouchesNoMemory)
{
    // n = 0 has no element 0 to correct: with null arrays anything read or written would crash.
    vTNW_zvMulAdd(static_cast<float const*>(nullptr), nullptr, nullptr, nullptr, nullptr, nullptr, 0, true);
    // All fields are null while the records themselves are real, so the forwarder may read the
    // pointers but must not follow them.
    TNWSplitComplex<double> const z{nullptr, nullptr};
    TNWSplitComplex<double> acc{nullptr, nullptr};
    vTNW_zvMulAdd(&z, &z, &acc, 0, true);
    // The cast on the first argument gives the call its element type, which a bare nullptr does
    // not carry.
    vTNW_zvMulAdd2(static_cast<double const*>(nullptr), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, 0, true);
    // Each of the three calls must still reach its kernel once: n = 0 skips the correction, not
    // the kernel.
    ASSERT_EQ(calls().size(), 3u);
    // The count is the kernel's last argument, so a text containing ",0)" shows that n arrived as
    // 0 and that no packed flag follows it.
    for (auto const& c : calls())
        EXPECT_NE(c.find(",0)"), std::string::npos) << c;
}

TEST_F(RecordingTest, PackedCorrectionAddsTheImaginaryProductAroundTheKernel)
{
    // The recorder runs no kernel, so only the correction shows: p = aIm*bIm taken before the
    // call, accRe gains p, accIm becomes old accIm + p.
    float aRe[2] = {2, 1}, aIm[2] = {3, 1}, bRe[2] = {5, 1}, bIm[2] = {7, 1};
    float accRe[2] = {1, 4}, accIm[2] = {1, 4};
    // Here p = 3 * 7 = 21, so both parts of element 0 go from 1 to 22. With a real kernel the same
    // steps turn element 0 into two separate real products: adding p cancels the -p in the real
    // part, and the imaginary part is replaced by its old value plus p.
    vTNW_zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, 2, true);
    EXPECT_EQ(accRe[0], 22.0f);
    EXPECT_EQ(accIm[0], 22.0f);
    EXPECT_EQ(accRe[1], 4.0f); // beyond element 0 only the kernel writes
    EXPECT_EQ(accIm[1], 4.0f);

    double xRe[1] = {2}, xIm[1] = {3}, yRe[1] = {4}, yIm[1] = {-5}, zRe[1] = {6}, zIm[1] = {7};
    double a1Re[1] = {1}, a1Im[1] = {2}, a2Re[1] = {3}, a2Im[1] = {4};
    // The factor z is shared by both products, so there are two corrections: 3 * 7 = 21 for the
    // first accumulator and -5 * 7 = -35 for the second. The differing signs would expose a mix-up
    // between the two.
    vTNW_zvMulAdd2(xRe, xIm, yRe, yIm, zRe, zIm, a1Re, a1Im, a2Re, a2Im, 1, true);
    EXPECT_EQ(a1Re[0], 1.0 + 21.0);
    EXPECT_EQ(a1Im[0], 2.0 + 21.0);
    EXPECT_EQ(a2Re[0], 3.0 - 35.0);
    EXPECT_EQ(a2Im[0], 4.0 - 35.0);
    // One kernel call for each of the two forwarders; the correction itself makes no further
    // kernel calls.
    ASSERT_EQ(calls().size(), 2u);
}

// Uses no recording fixture, so real kernels run and the correction is seen together with their
// results. This also fixes the order of steps: if the old accIm were read after the kernel,
// element 0 would end as 30 + 21 = 51 instead of 22.
TEST(ForwarderResults, PackedMultiplyAddWorkedExample)
{
    // Element 0: a = 2 + 3i, b = 5 + 7i, acc = 1 + 1i; element 1 an ordinary complex product.
    for (bool packed : {true, false})
    {
        // Declared inside the loop because each pass changes the accumulators, and both passes
        // must start from 1 + 1i.
        float aRe[2] = {2, 1}, aIm[2] = {3, 2}, bRe[2] = {5, 3}, bIm[2] = {7, 4};
        float accRe[2] = {1, 1}, accIm[2] = {1, 1};
        vTNW_zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, 2, packed);
        // Unpacked, the real part is 1 + 2*5 - 3*7 = -10; packed, it is 1 + 2*5 = 11.
        EXPECT_EQ(accRe[0], packed ? 11.0f : -10.0f);
        // Unpacked, the imaginary part is 1 + 2*7 + 3*5 = 30; packed, it is 1 + 3*7 = 22.
        EXPECT_EQ(accIm[0], packed ? 22.0f : 30.0f);
        EXPECT_EQ(accRe[1], 1.0f + 3.0f - 8.0f); // (1 + 2i)(3 + 4i) = -5 + 10i
        EXPECT_EQ(accIm[1], 1.0f + 10.0f);

        double re[2] = {2, 1}, im[2] = {3, 2}, re2[2] = {5, 3}, im2[2] = {7, 4};
        double ar[2] = {1, 1}, ai[2] = {1, 1}, br[2] = {0, 0}, bi[2] = {0, 0};
        TNWSplitComplex<double> const a{re, im}, b{re2, im2};
        TNWSplitComplex<double> acc{ar, ai};
        vTNW_zvMulAdd(&a, &b, &acc, 2, packed);
        EXPECT_EQ(ar[0], packed ? 11.0 : -10.0);
        EXPECT_EQ(ai[0], packed ? 22.0 : 30.0);
        // Two accumulators: x z into the first, y z into the second (here y = x).
        ar[0] = ai[0] = 1;
        // The record call above has changed these arrays, so they go back to 1 before they serve
        // as the first accumulator.
        ar[1] = ai[1] = 1;
        br[0] = bi[0] = 1;
        vTNW_zvMulAdd2(re, im, re, im, re2, im2, ar, ai, br, bi, 1, packed);
        EXPECT_EQ(ar[0], packed ? 11.0 : -10.0);
        EXPECT_EQ(bi[0], packed ? 22.0 : 30.0);
    }
}

TEST(ForwarderResults, RadiansToDegreesIsTheScalarProductWithK)
{
    float const a[5] = {1, 3.14159265f, -0.5f, 1e-3f, 100};
    float out[5], ref[5];
    vTNW_vRad2Deg(a, out, 5);
    // The reference uses the same factor through the same kind of kernel, so the results must
    // agree bit for bit and no tolerance is needed.
    vTNW_vsMul(a, 57.29578f, ref, 5);
    EXPECT_EQ(std::memcmp(out, ref, sizeof out), 0);
    // The first input is 1, so the first result is the factor itself and this pins its exact bits.
    // The double check below works the same way.
    EXPECT_EQ(tnwtest::bitsOf(out[0]), 0x42652EE1u);
    double const d[2] = {1, -2};
    double dout[2];
    vTNW_vRad2Deg(d, dout, 2);
    EXPECT_EQ(tnwtest::bitsOf(dout[0]), 0x404CA5DC1A63C1F8ull);
}

TEST(ForwarderResults, OptionEnumerationsReachTheKernels)
{
    double const a[2] = {3, 1}, b[2] = {1, 1};
    double m[2], s[2];
    // This direction halves: (3 + 1) / 2 = 2 and (3 - 1) / 2 = 1.
    vTNW_vMidSide(a, b, m, s, 2, vTNW_vMidSide_LRtoMS);
    EXPECT_EQ(m[0], 2.0);
    EXPECT_EQ(s[0], 1.0);
    // Any other value takes the opposite direction, which does not halve: 3 + 1 = 4 and 3 - 1 = 2.
    vTNW_vMidSide(a, b, m, s, 2, static_cast<vTNW_vMidSide_Mode>(3));
    EXPECT_EQ(m[0], 4.0);
    EXPECT_EQ(s[0], 2.0);
    float const v[3] = {2, 9, 4};
    int idx[3];
    // Fills idx with positions and leaves v as it is: ascending order 2, 4, 9 gives 0, 2, 1. The
    // unnamed type 2 below sorts downwards and gives 1, 2, 0.
    vTNW_vSortIndex(v, idx, 3, vTNW_vSortIndex_Ascending);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[2], 1);
    vTNW_vSortIndex(v, idx, 3, static_cast<vTNW_vSortIndex_Type>(2));
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[2], 0);
}

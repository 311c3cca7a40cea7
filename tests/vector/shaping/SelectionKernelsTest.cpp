// Clip, copy-sign, thresholds, floor, fraction, maximum, maximum magnitude and sign split: every
// class against a scalar reference over every length, path and aliasing mode, then the worked
// examples of their contracts.
#include "tests/vector/shaping/ShapingTestSupport.h"

#include <cmath>

using namespace tnwtest;

namespace
{

// Compares the selection kernels of each SIMD class, reached through `simd`, with scalar
// references and with tables of worked values, in float and double. The `check...` methods fill an
// ElementwiseCase with a name, a block size, an input generator, the kernel call and the
// reference, and give it to checkElementwise. The example methods instead pair fixed inputs with
// expected results, and run each kernel once at a full block and once at a single element. Results
// that hinge on signed zeros or NaN payloads are compared as bit patterns, because `==` cannot
// tell them apart. The last tests cover element position, the MXCSR rounding mode and a count of
// zero.
class SelectionKernels : public SimdClassTest
{
protected:
    // Elements in one block of a kernel's main part: the register count times the lanes of a
    // narrow register. The count given must match the kernel under test, since references with
    // separate main and tail rules depend on where the main part ends.
    template <typename T>
    unsigned narrowB(unsigned registers = 1) const
    {
        return registers * narrowLanes<T>(cls());
    }

    template <typename T>
    void checkClip(T lo, T hi)
    {
        ElementwiseCase<T, 1> c;
        c.name = "vClip(lo=" + describe(lo) + ", hi=" + describe(hi) + ")";
        c.B = narrowB<T>(4);
        c.input = specialInput<T>;
        c.anyNaN = false;
        c.run = [&](auto in, auto out, unsigned n) { simd->vClip(in[0], lo, hi, out[0], n); };
        // The order of the two steps decides the odd cases. With lo = 1 and hi = -1, an input of 0
        // becomes max(0, 1) = 1, then min(1, -1) = -1, so hi wins when the bounds cross. A NaN
        // element is replaced by lo in the first step and then limited by hi.
        c.ref = [&](auto const& v, bool) { return std::array<T, 1>{procMin(procMax(v[0], lo), hi)}; };
        checkElementwise(cls(), c);
    }

    template <typename T>
    void checkBinary()
    {
        // This case is the template for the two below, which copy its block size, input generator
        // and NaN setting and replace only name, run and ref.
        ElementwiseCase<T, 2> copy;
        copy.name = "vCopySign";
        copy.B = narrowB<T>();
        copy.input = specialInput<T>;
        copy.anyNaN = false;
        copy.run = [&](auto in, auto out, unsigned n) { simd->vCopySign(in[0], in[1], out[0], n); };
        // Built from bits, not arithmetic: the magnitude of the first operand joined with the sign
        // bit of the second. NaN payloads and denormals therefore survive, and a second operand of
        // -0 counts as negative: (3, -0) gives -3.
        copy.ref = [](auto const& v, bool) {
            return std::array<T, 1>{fromBits<T>(bitsOf(absBits(v[0])) | bitsOf(signBitOf(v[1])))};
        };
        checkElementwise(cls(), copy);

        ElementwiseCase<T, 2> mx = copy;
        mx.name = "vMax";
        mx.run = [&](auto in, auto out, unsigned n) { simd->vMax(in[0], in[1], out[0], n); };
        // Operand order matters. When either operand is NaN or both are zeros, the second one is
        // the result, so (1, NaN) gives NaN but (NaN, 1) gives 1, and (+0, -0) gives -0.
        mx.ref = [](auto const& v, bool) { return std::array<T, 1>{procMax(v[0], v[1])}; };
        checkElementwise(cls(), mx);

        ElementwiseCase<T, 2> mag = copy;
        mag.name = "vMaxMag";
        mag.run = [&](auto in, auto out, unsigned n) { simd->vMaxMag(in[0], in[1], out[0], n); };
        // Both signs are removed before the comparison, so (-3, 2) gives 3, and a NaN taken from
        // the second operand comes out with its sign bit clear.
        mag.ref = [](auto const& v, bool) { return std::array<T, 1>{procMax(absBits(v[0]), absBits(v[1]))}; };
        checkElementwise(cls(), mag);
    }

    template <typename T>
    void checkThresholds(T t, T c)
    {
        ElementwiseCase<T, 1> th;
        th.name = "vThreshold(t=" + describe(t) + ")";
        th.B = narrowB<T>();
        th.input = specialInput<T>;
        th.anyNaN = false;
        th.run = [&](auto in, auto out, unsigned n) { simd->vThreshold(in[0], t, out[0], n); };
        // Written as t <= x so that equality keeps the element: with t = +0 an input of -0 stays
        // -0. A NaN element fails the comparison and becomes t; a NaN t fails it for every
        // element, so the result is t throughout.
        th.ref = [&](auto const& v, bool) { return std::array<T, 1>{t <= v[0] ? v[0] : t}; };
        checkElementwise(cls(), th);

        // The main part XORs the sign into MAX(|a|, t); the tail joins it with the magnitude and
        // treats a NaN element as below t. They differ only for t = -0, t < 0 and a NaN t.
        ElementwiseCase<T, 1> st = th;
        st.name = "vSignedThreshold(t=" + describe(t) + ")";
        st.run = [&](auto in, auto out, unsigned n) { simd->vSignedThreshold(in[0], t, out[0], n); };
        // Traced for t = -0 and x = +0: the main part takes MAX(+0, -0) = -0 and XORs a clear
        // sign, giving -0; the tail finds t > m false, keeps m and gives +0. For t = -1 and a
        // positive NaN, the main part gives -1 and the tail +1, because the tail drops the sign of
        // t.
        st.ref = [&](auto const& v, bool inMain) {
            T const m = absBits(v[0]);
            if (inMain)
                return std::array<T, 1>{xorBits(signBitOf(v[0]), procMax(m, t))};
            // The NaN element needs its own test, because t > m is false for a NaN m and would let
            // the NaN through. A NaN t also fails t > m, so the tail returns the element's own
            // magnitude.
            T const x = std::isnan(m) ? t : (t > m ? t : m);
            return std::array<T, 1>{fromBits<T>(bitsOf(absBits(x)) | bitsOf(signBitOf(v[0])))};
        };
        checkElementwise(cls(), st);

        ElementwiseCase<T, 1> sc = th;
        sc.name = "vThreshSignedConst(t=" + describe(t) + ", c=" + describe(c) + ")";
        // Unlike the two threshold kernels above, this one works in blocks of four registers, so
        // the copied block size has to be replaced.
        sc.B = narrowB<T>(4);
        sc.run = [&](auto in, auto out, unsigned n) { simd->vThreshSignedConst(in[0], t, c, out[0], n); };
        // The negative result flips the sign bit of c and does not subtract, so c = 0 gives -0 and
        // a NaN c keeps its payload with the sign reversed. A NaN element or threshold fails >=
        // and takes this branch.
        sc.ref = [&](auto const& v, bool) { return std::array<T, 1>{v[0] >= t ? c : flipBits(c)}; };
        checkElementwise(cls(), sc);
    }

    template <typename T>
    void checkRounding()
    {
        ElementwiseCase<T, 1> fl;
        fl.name = "vFloor";
        fl.B = narrowB<T>();
        fl.input = specialInput<T>;
        fl.run = [&](auto in, auto out, unsigned n) { simd->vFloor(in[0], out[0], n); };
        fl.ref = [](auto const& v, bool) { return std::array<T, 1>{std::floor(v[0])}; };
        checkElementwise(cls(), fl);

        ElementwiseCase<T, 1> fr = fl;
        fr.name = "vFrac";
        fr.run = [&](auto in, auto out, unsigned n) { simd->vFrac(in[0], out[0], n); };
        // Truncation goes toward zero, so the fraction keeps the sign of the element: -2.75 gives
        // -0.75, where subtracting the floor would give 0.25. For an infinity the subtraction is
        // inf - inf, hence NaN.
        fr.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] - std::trunc(v[0])}; };
        checkElementwise(cls(), fr);
    }

    template <typename T>
    void checkSignSplit(bool magnitude)
    {
        // The test is x >= 0, not a look at the sign bit. So -0 goes to the positive output with
        // its sign intact, while a NaN of either sign fails the test and goes to the negative
        // output. The output not chosen is always +0.
        auto const ref = [magnitude](T x) -> std::array<T, 2> {
            if (x >= T(0))
                return {x, T(0)};
            return {T(0), magnitude ? flipBits(x) : x};
        };
        ElementwiseCase<T, 1, 2> s;
        s.name = std::string("vSignSplit(pos, neg, ") + (magnitude ? "magnitude)" : "signed)");
        s.B = narrowB<T>(4);
        s.input = specialInput<T>;
        s.anyNaN = false;
        s.run = [&](auto in, auto out, unsigned n) { simd->vSignSplit(in[0], out[0], out[1], n, magnitude); };
        s.ref = [&](auto const& v, bool) { return ref(v[0]); };
        checkElementwise(cls(), s); // includes pos being the input array

        // The same with the outputs exchanged, so that neg is the array aliased with the input.
        ElementwiseCase<T, 1, 2> r = s;
        r.name = std::string("vSignSplit(neg first, ") + (magnitude ? "magnitude)" : "signed)");
        r.run = [&](auto in, auto out, unsigned n) { simd->vSignSplit(in[0], out[1], out[0], n, magnitude); };
        // The reference pair is exchanged along with the outputs, because out[0] now receives the
        // negative part.
        r.ref = [&](auto const& v, bool) {
            auto const pn = ref(v[0]);
            return std::array<T, 2>{pn[1], pn[0]};
        };
        checkElementwise(cls(), r);
    }

    template <typename T>
    void checkAllAgainstReference()
    {
        T const nan = qnan<T>();
        // The bounds cover an ordinary range, zeros of either sign as a limit, crossed bounds,
        // equal bounds, and a NaN in each position.
        checkClip<T>(T(-1), T(1));
        checkClip<T>(T(0), T(1));
        checkClip<T>(T(-0.0), T(0.5));
        checkClip<T>(T(-1), T(-0.0));
        checkClip<T>(T(1), T(-1));
        checkClip<T>(T(2), T(2));
        checkClip<T>(nan, T(1));
        checkClip<T>(T(-1), nan);
        checkBinary<T>();
        checkThresholds<T>(T(0.5), T(1));
        // The pairs from here on reach the cases where rules could part: zero thresholds of both
        // signs, a negative threshold, a NaN threshold, and constants whose negation shows only in
        // the sign bit (-0 and NaN).
        checkThresholds<T>(T(0), T(-0.0));
        checkThresholds<T>(T(-0.0), T(0.25));
        checkThresholds<T>(T(-1), nan);
        checkThresholds<T>(nan, T(2));
        checkRounding<T>();
        checkSignSplit<T>(false);
        checkSignSplit<T>(true);
    }

    /// Worked examples; each is checked in the main part (n = B) and in the tail (n = 1).
    template <typename T>
    void checkExamplesOf()
    {
        T const nan = qnan<T>(), pinf = inf<T>();
        T const negNan = negNaN<T>();
        // The full-block count has to follow each kernel: vClip and vThreshSignedConst are run
        // with four registers, the others in this method with one.
        unsigned const W = narrowB<T>(), B4 = narrowB<T>(4);
        // Builds rows whose main-part and tail results agree. Rows where they differ are written
        // out below as input, main result, tail result.
        auto same = [](std::initializer_list<std::pair<T, T>> l) {
            std::vector<Example<T>> v;
            for (auto const& [in, out] : l)
                v.push_back({in, out, out});
            return v;
        };
        // The returned lambda copies lo and hi because it outlives this call; references to the
        // parameters would dangle by the time checkExamples runs it.
        auto clip = [&](T lo, T hi) {
            return [this, lo, hi](T const* x, T* o, unsigned n) { simd->vClip(x, lo, hi, o, n); };
        };
        checkExamples<T>(cls(), "vClip[-1,1]", B4,
                         same({{T(2), T(1)}, {T(-5), T(-1)}, {T(0.5), T(0.5)}, {pinf, T(1)}, {nan, T(-1)}}),
                         clip(T(-1), T(1)), true);
        checkExamples<T>(cls(), "vClip[1,-1]", B4, same({{T(0), T(-1)}, {nan, T(-1)}, {T(5), T(-1)}}),
                         clip(T(1), T(-1)), true);
        // A NaN lower bound replaces every element in the first step, and the second step then
        // replaces that NaN with hi. So 0 and 7 both give 1, and no NaN reaches the output.
        checkExamples<T>(cls(), "vClip[NaN,1]", B4, same({{T(0), T(1)}, {T(7), T(1)}}), clip(nan, T(1)), true);
        // With the NaN in hi there is no later step to remove it, so every element becomes NaN.
        checkExamples<T>(cls(), "vClip[0,NaN]", B4, same({{T(0.5), nan}, {T(-7), nan}}), clip(T(0), nan));
        // In this row and the next three, element and bound are zeros of opposite sign. They
        // compare equal, and the zero of the bound is the one returned.
        checkExamples<T>(cls(), "vClip[+0,1]", B4, same({{T(-0.0), T(0)}}), clip(T(0), T(1)), true);
        checkExamples<T>(cls(), "vClip[-0,1]", B4, same({{T(0), T(-0.0)}}), clip(T(-0.0), T(1)), true);
        checkExamples<T>(cls(), "vClip[-1,+0]", B4, same({{T(-0.0), T(0)}}), clip(T(-1), T(0)), true);
        checkExamples<T>(cls(), "vClip[-1,-0]", B4, same({{T(0), T(-0.0)}}), clip(T(-1), T(-0.0)), true);
        checkExamples<T>(cls(), "vClip[-0,-0]", B4, same({{T(0), T(-0.0)}, {T(3), T(-0.0)}}), clip(T(-0.0), T(-0.0)),
                         true);

        auto thresh = [&](T t) { return [this, t](T const* x, T* o, unsigned n) { simd->vThreshold(x, t, o, n); }; };
        checkExamples<T>(cls(), "vThreshold(0)", W,
                         same({{T(-3), T(0)}, {T(2), T(2)}, {T(-0.0), T(-0.0)}, {nan, T(0)}}), thresh(T(0)), true);
        checkExamples<T>(cls(), "vThreshold(1)", W,
                         same({{T(-1), T(1)}, {T(0.5), T(1)}, {T(1), T(1)}, {T(2), T(2)}, {nan, T(1)}}), thresh(T(1)),
                         true);
        // -0 <= +0 holds, so the element passes and keeps its positive sign; vClip with a lower
        // bound of -0 returns -0 for the same input.
        checkExamples<T>(cls(), "vThreshold(-0)", W, same({{T(0), T(0)}}), thresh(T(-0.0)), true);
        checkExamples<T>(cls(), "vThreshold(NaN)", W, same({{T(5), nan}, {T(-5), nan}}), thresh(nan));

        auto signedT = [&](T t) {
            return [this, t](T const* x, T* o, unsigned n) { simd->vSignedThreshold(x, t, o, n); };
        };
        // The sign comes from the element even when its magnitude is replaced: -0.2 is raised to
        // 0.5 and returned as -0.5, and a negative NaN also gives -0.5.
        checkExamples<T>(cls(), "vSignedThreshold(0.5)", W,
                         same({{T(-0.2), T(-0.5)},
                               {T(0.2), T(0.5)},
                               {T(-0.7), T(-0.7)},
                               {T(-0.5), T(-0.5)},
                               {negNan, T(-0.5)},
                               {T(0), T(0.5)},
                               {T(-0.0), T(-0.5)},
                               {T(3), T(3)},
                               {T(-3), T(-3)}}),
                         signedT(T(0.5)), true);
        checkExamples<T>(cls(), "vSignedThreshold(+0)", W,
                         same({{T(0), T(0)}, {T(-0.0), T(-0.0)}, {T(-2), T(-2)}, {negNan, T(-0.0)}, {nan, T(0)}}),
                         signedT(T(0)), true);
        checkExamples<T>(cls(), "vSignedThreshold(NaN)", W, {{T(2), nan, T(2)}}, signedT(nan));
        checkExamples<T>(cls(), "vSignedThreshold(-0)", W, {{T(0), T(-0.0), T(0)}, {T(-0.0), T(0), T(-0.0)}},
                         signedT(T(-0.0)), true);

        // One rule in both parts: c when a >= t, else -c (NaN elements and NaN thresholds give -c).
        auto tsc = [&](T t, T c) {
            return [this, t, c](T const* x, T* o, unsigned n) { simd->vThreshSignedConst(x, t, c, o, n); };
        };
        // The comparison has no tolerance: -1e-30 already falls below the threshold, while -0
        // equals it and gives +c.
        checkExamples<T>(cls(), "vThreshSignedConst(0, 1)", B4,
                         same({{T(0), T(1)}, {T(-0.0), T(1)}, {T(-1e-30), T(-1)}, {nan, T(-1)}}), tsc(T(0), T(1)),
                         true);
        checkExamples<T>(cls(), "vThreshSignedConst(0.25, 0.5)", B4,
                         same({{T(0.3), T(0.5)}, {T(0.1), T(-0.5)}, {T(0.25), T(0.5)}, {nan, T(-0.5)}}),
                         tsc(T(0.25), T(0.5)), true);
        checkExamples<T>(cls(), "vThreshSignedConst(NaN, 2)", B4, same({{T(5), T(-2)}, {T(-5), T(-2)}}), tsc(nan, T(2)),
                         true);
        checkExamples<T>(cls(), "vThreshSignedConst(1, 0)", B4, same({{T(0.5), T(-0.0)}, {T(2), T(0)}}),
                         tsc(T(1), T(0)), true);
        checkExamples<T>(cls(), "vThreshSignedConst(1, NaN)", B4, same({{T(0.5), negNan}, {T(2), nan}}), tsc(T(1), nan),
                         true);

        // At this size neighbouring values lie 1 apart, so the number has no fraction. It is odd
        // on purpose: 8388609 + 0.5 is a tie that rounds to the even 8388610, so a detour through
        // adding one half would change the result.
        T const big = sizeof(T) == 4 ? T(8388609) : T(4503599627370497.0); // 2^23 + 1, 2^52 + 1
        auto floorK = [this](T const* x, T* o, unsigned n) { simd->vFloor(x, o, n); };
        // Values that are already whole, both infinities and -0 must come back unchanged. Negative
        // fractions move away from zero: -0.5 gives -1, not -0.
        checkExamples<T>(cls(), "vFloor", W,
                         same({{T(-0.5), T(-1)},
                               {T(-0.0), T(-0.0)},
                               {T(2), T(2)},
                               {-pinf, -pinf},
                               {pinf, pinf},
                               {T(2.5), T(2)},
                               {T(-2.5), T(-3)},
                               {T(0.5), T(0)},
                               {T(-3), T(-3)},
                               {big, big},
                               {nan, nan}}),
                         floorK, true);
        auto fracK = [this](T const* x, T* o, unsigned n) { simd->vFrac(x, o, n); };
        // 3.0e9 does not fit a signed 32-bit integer, so truncation by way of such a conversion
        // would fail here. Whole numbers give +0, also for -2, because an exact zero difference is
        // positive in round-to-nearest.
        checkExamples<T>(cls(), "vFrac", W,
                         same({{T(-1.25), T(-0.25)},
                               {T(-2), T(0)},
                               {T(-0.0), T(0)},
                               {T(3.0e9), T(0)},
                               {pinf, nan},
                               {T(2.75), T(0.75)},
                               {T(-2.75), T(-0.75)},
                               {T(0.5), T(0.5)},
                               {big, T(0)}}),
                         fracK);
    }

    template <typename T>
    void checkPairExamples()
    {
        T const nan = qnan<T>();
        unsigned const W = narrowB<T>();
        struct Pair
        {
            T a, b, expected;
        };
        // Fills both arrays with n copies of one pair and reads the last result: the final lane of
        // a register when n = W, the only tail element when n = 1. Bits are compared so that the
        // sign of a zero and a NaN payload count, and so that an expected NaN can match at all.
        auto run = [&](char const* what, std::vector<Pair> const& pairs, auto kernel) {
            for (auto const& p : pairs)
                for (unsigned n : {W, 1u})
                {
                    std::vector<T> a(n, p.a), b(n, p.b), out(n);
                    kernel(a.data(), b.data(), out.data(), n);
                    EXPECT_EQ(bitsOf(p.expected), bitsOf(out[n - 1]))
                        << cls().name << " " << typeName<T>() << " " << what << "(" << describe(p.a) << ", "
                        << describe(p.b) << ") n=" << n << ": actual " << describe(out[n - 1]);
                }
        };
        // A quiet NaN with extra payload bits set, which tells a result copied from the operand
        // apart from a default NaN.
        T const nanPayload = sizeof(T) == 4 ? fromBits<T>(0x7FC12345u) : fromBits<T>(0x7FF8000000012345ull);
        // Three times the smallest denormal, computed here while denormals are still honoured; the
        // last check of this method needs it after DAZ is switched on.
        T const denormal = std::numeric_limits<T>::denorm_min() * T(3);
        run("vMax",
            {{T(1), nan, nan},
             {nan, T(1), T(1)},
             {T(0), T(-0.0), T(-0.0)},
             {T(-0.0), T(0), T(0)},
             {T(-1), T(-2), T(-1)}},
            [this](T const* a, T const* b, T* o, unsigned n) { simd->vMax(a, b, o, n); });
        // In the row (NaN, -1) the second operand is returned as a magnitude, so the result is 1.
        // In the row with the negative payload NaN, the payload is kept and only the sign is
        // cleared.
        run("vMaxMag",
            {{T(-3), T(2), T(3)},
             {T(2), T(-3), T(3)},
             {T(-2), T(-2), T(2)},
             {nan, T(-1), T(1)},
             {T(1), flipBits(nanPayload), nanPayload},
             {T(-0.0), T(0), T(0)}},
            [this](T const* a, T const* b, T* o, unsigned n) { simd->vMaxMag(a, b, o, n); });
        // The sign is read from the bit alone, so -0 and a NaN with its sign bit set both make the
        // result negative. The payload and denormal rows show that the magnitude bits are carried
        // over as they are.
        run("vCopySign",
            {{-inf<T>(), T(1), inf<T>()},
             {T(3), T(-0.0), T(-3)},
             {T(3), flipBits(nan), T(-3)},
             {T(2), T(-0.0), T(-2)},
             {T(-2), T(5), T(2)},
             {T(-0.0), T(1), T(0)},
             {nanPayload, T(-1), flipBits(nanPayload)},
             {denormal, T(-1), -denormal}},
            [this](T const* a, T const* b, T* o, unsigned n) { simd->vCopySign(a, b, o, n); });
        {
            // A denormal magnitude passes through copy-sign untouched even with DAZ and FTZ set.
            MxcsrScope daz(_MM_ROUND_NEAREST, 0x8040u);
            // The bit comparison matters here: with DAZ on, a floating-point comparison would
            // treat the denormal as zero and could not tell it from a flushed result.
            run("vCopySign under DAZ", {{denormal, T(-1), -denormal}},
                [this](T const* a, T const* b, T* o, unsigned n) { simd->vCopySign(a, b, o, n); });
        }
    }

    template <typename T>
    void checkSignSplitExamples()
    {
        T const nan = qnan<T>(), pinf = inf<T>();
        unsigned const B = narrowB<T>(4);
        struct Row
        {
            T in, pos, neg;
        };
        // Runs one value at a time through a full block and through a lone tail element, checking
        // both outputs at index 0. Each row must therefore hold for both code paths.
        auto run = [&](bool magnitude, std::vector<Row> const& rows) {
            for (auto const& r : rows)
                for (unsigned n : {B, 1u})
                {
                    std::vector<T> a(n, r.in), pos(n), neg(n);
                    simd->vSignSplit(a.data(), pos.data(), neg.data(), n, magnitude);
                    std::string const where = std::string(cls().name) + " " + typeName<T>() + " vSignSplit("
                                              + describe(r.in) + (magnitude ? ", magnitude" : ", signed")
                                              + ") n=" + std::to_string(n);
                    EXPECT_EQ(bitsOf(r.pos), bitsOf(pos[0])) << where << ": pos " << describe(pos[0]);
                    EXPECT_EQ(bitsOf(r.neg), bitsOf(neg[0])) << where << ": neg " << describe(neg[0]);
                }
        };
        run(false, {{T(2), T(2), T(0)},
                    {T(-3), T(0), T(-3)},
                    {T(0), T(0), T(0)},
                    {T(-0.0), T(-0.0), T(0)},
                    {pinf, pinf, T(0)},
                    {-pinf, T(0), -pinf},
                    {nan, T(0), nan}});
        // Only elements that go to neg change in magnitude mode: -3 gives 3, and a NaN has its
        // sign bit flipped. -0 still goes to pos with its sign kept, as in signed mode.
        run(true, {{T(-3), T(0), T(3)},
                   {-pinf, T(0), pinf},
                   {pinf, pinf, T(0)},
                   {T(-0.0), T(-0.0), T(0)},
                   {nan, T(0), flipBits(nan)}});
    }
};

TEST_P(SelectionKernels, MatchReferenceFloat) { checkAllAgainstReference<float>(); }
TEST_P(SelectionKernels, MatchReferenceDouble) { checkAllAgainstReference<double>(); }

TEST_P(SelectionKernels, WorkedExamples)
{
    checkExamplesOf<float>();
    checkExamplesOf<double>();
    checkPairExamples<float>();
    checkPairExamples<double>();
    checkSignSplitExamples<float>();
    checkSignSplitExamples<double>();
}

// +infinity gives a negative part of +0 wherever it lies, and a NaN element passes into neg
// unchanged (or with its sign bit flipped for magnitudes), in the main part and the tail alike.
TEST_P(SelectionKernels, SignSplitIsPositionIndependent)
{
    // One block of four registers plus a single element, so index B is the whole tail and indices
    // 3 and 5 lie in the main part. The special values sit among ones, so a result that leaks
    // between lanes would show.
    unsigned const B = 4 * narrowLanes<float>(cls());
    unsigned const n = B + 1;
    std::vector<float> a(n, 1.0f), pos(n), neg(n);
    a[3] = inf<float>();
    a[B] = inf<float>();
    // Negated so that the magnitude flip brings it back: neg[5] is expected to hold the bits of
    // the positive quiet NaN.
    a[5] = -qnan<float>();
    simd->vSignSplit(a.data(), pos.data(), neg.data(), n, true);
    EXPECT_EQ(bitsOf(0.0f), bitsOf(neg[3]));
    EXPECT_EQ(bitsOf(0.0f), bitsOf(neg[B]));
    EXPECT_EQ(bitsOf(qnan<float>()), bitsOf(neg[5]));
    EXPECT_EQ(bitsOf(0.0f), bitsOf(pos[5]));
}

// vFrac of a whole number is -0 when MXCSR rounds toward -infinity; the whole-number choice of
// vFloor and vFrac ignores the rounding mode.
TEST_P(SelectionKernels, RoundingDirectionIsInTheInstruction)
{
    for (unsigned mode : {_MM_ROUND_TOWARD_ZERO, _MM_ROUND_UP, _MM_ROUND_DOWN})
    {
        // One element runs the tail alone, 8 fills whole registers, and 13 is odd and so leaves a
        // tail after them.
        for (unsigned n : {1u, 8u, 13u})
        {
            std::vector<double> x(n), f(n), fr(n);
            for (unsigned i = 0; i < n; ++i)
                x[i] = i % 2 ? -0.5 : 2.75;
            {
                // The scope closes before the expectations, so only the kernels run in the altered
                // mode. For 2.75 and -0.5 each subtraction is exact, which leaves the choice of
                // the whole number as the one thing the mode could disturb: rounding up would turn
                // 2.75 into 3.
                MxcsrScope scope(mode);
                simd->vFloor(x.data(), f.data(), n);
                simd->vFrac(x.data(), fr.data(), n);
            }
            for (unsigned i = 0; i < n; ++i)
            {
                EXPECT_EQ(i % 2 ? -1.0 : 2.0, f[i]) << cls().name << " mode " << mode << " n=" << n << " i=" << i;
                EXPECT_EQ(i % 2 ? -0.5 : 0.75, fr[i]) << cls().name << " mode " << mode << " n=" << n << " i=" << i;
            }
        }
    }
    // -2 - (-2) is an exact zero, and IEEE arithmetic gives such a zero a negative sign only when
    // rounding toward -infinity. Nine elements are odd in number, so main part and tail both take
    // part.
    std::vector<float> x(9, -2.0f), out(9);
    MxcsrScope down(_MM_ROUND_DOWN);
    simd->vFrac(x.data(), out.data(), 9);
    // Compared as bits, since -0.0f == 0.0f would accept either sign.
    for (float v : out)
        EXPECT_EQ(bitsOf(-0.0f), bitsOf(v)) << cls().name;
}

// There are no expectations: all pointers are null, so a load or store through one of them would
// crash the test. Each kernel is called in one precision, and the list also takes in vTri,
// vTriNorm and vInterpQuad.
TEST_P(SelectionKernels, ZeroCountTouchesNoMemory)
{
    float* nf = nullptr;
    double* nd = nullptr;
    simd->vClip(nf, 0.0f, 1.0f, nf, 0);
    simd->vCopySign(nd, nd, nd, 0);
    simd->vThreshold(nf, 0.0f, nf, 0);
    simd->vSignedThreshold(nd, 0.0, nd, 0);
    simd->vThreshSignedConst(nf, 0.0f, 1.0f, nf, 0);
    simd->vFloor(nd, nd, 0);
    simd->vFrac(nf, nf, 0);
    simd->vMax(nd, nd, nd, 0);
    simd->vMaxMag(nf, nf, nf, 0);
    simd->vSignSplit(nd, nd, nd, 0, true);
    simd->vTri(nf, 1.0f, 1.0f, nf, 0);
    simd->vTriNorm(nd, nd, 0);
    simd->vInterpQuad(nd, nd, nd, 0);
}

// TEST_P only defines the test bodies; this instantiation supplies the SIMD classes they run with.
TNW_INSTANTIATE_FOR_ALL_CLASSES(SelectionKernels);

} // namespace

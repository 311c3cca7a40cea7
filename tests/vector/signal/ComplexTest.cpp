// Complex kernels: interleaved split-out, product and multiply-add; split add, multiply and
// multiply-add. Passes against remainder, fused against separate products, aliasing.
#include "tests/vector/signal/SignalReference.h"

using namespace tnwtest;

// Each helper runs the kernels of the current class and compares them with scalar references. The
// class's fused flag and register shape select the rounding that the reference has to reproduce.
class Complex : public SimdClassTest
{
protected:
    // ---- interleaved

    template <typename T>
    void checkComplexToReal()
    {
        for (unsigned n : {0u, 1u, 3u, 17u})
        {
            std::vector<T> flat = testValues<T>(2 * n, 5);
            if (n > 0)
            {
                // -0 equals +0 under == and a NaN equals nothing, so these two values are only
                // told apart by their bits, which is how the loop below compares them.
                flat[0] = T(-0.0);
                flat[1] = std::is_same_v<T, float> ? T(fromBits<float>(0x7FA00123u))
                                                   : T(fromBits<double>(0x7FF4000000000321ull));
            }
            // The extra element holding 9 lies just past the n outputs and must still be 9 after
            // the call.
            std::vector<T> re(n + 1, T(9)), im(n + 1, T(9));
            simd->vComplexToReal(flat.data(), re.data(), im.data(), n);
            std::vector<T> re2(n + 1, T(9)), im2(n + 1, T(9));
            // The same memory is read again through the record overload, so both overloads have to
            // see re at even and im at odd positions.
            simd->vComplexToReal(reinterpret_cast<TNWComplex<T> const*>(flat.data()), re2.data(), im2.data(), n);
            for (unsigned i = 0; i < n; ++i)
            {
                EXPECT_EQ(bitsOf(re[i]), bitsOf(flat[2 * i])) << cls().name << " flat re " << i;
                EXPECT_EQ(bitsOf(im[i]), bitsOf(flat[2 * i + 1])) << cls().name << " flat im " << i;
                EXPECT_EQ(bitsOf(re2[i]), bitsOf(flat[2 * i])) << cls().name << " record re " << i;
                EXPECT_EQ(bitsOf(im2[i]), bitsOf(flat[2 * i + 1])) << cls().name << " record im " << i;
            }
            EXPECT_EQ(re[n], T(9));
            EXPECT_EQ(im[n], T(9));
            EXPECT_EQ(re2[n], T(9));
            EXPECT_EQ(im2[n], T(9));
        }
        // The real parts compacted into the source itself.
        std::vector<T> src{1, 2, 3, 4, 5, 6}, im(3);
        // Output i goes to position i while its pair sits at 2i and 2i + 1, so the writes stay at
        // or behind the pair being read. A pass still has to load its pairs before it stores, or
        // it would lose imaginary parts: the 2 at position 1 is replaced by 3.
        simd->vComplexToReal(src.data(), src.data(), im.data(), 3);
        EXPECT_EQ(std::vector<T>(src.begin(), src.begin() + 3), (std::vector<T>{1, 3, 5}));
        EXPECT_EQ(im, (std::vector<T>{2, 4, 6}));
    }

    /// zvMul and zvMulAdd on TNWComplex arrays: every length around the pass, aligned and one
    /// element of T off, out of place and in place, guards after the last value.
    template <typename T>
    void checkInterleaved()
    {
        using C = TNWComplex<T>;
        unsigned const pass = narrowShape<T>(cls()).W; // complex values per pass of two registers
        bool const fused = cls().fused;
        for (unsigned n : kernelLengths(pass))
            for (unsigned offset : {0u, 1u})
                for (int alias : {-1, 0, 1}) // output separate, on a, on b
                    for (bool accumulate : {false, true})
                    {
                        // offset 1: one T off, so that no class's alignment test passes.
                        GuardedBuffer<T> ba(2 * n + 3), bb(2 * n + 3), bo(2 * n + 3);
                        // The n + 1 complex values take 2n + 2 elements of T and the offset takes
                        // one more, hence 2n + 3. For n = 4 that is 10 + 1 = 11.
                        C* a = reinterpret_cast<C*>(ba.at(offset));
                        C* b = reinterpret_cast<C*>(bb.at(offset));
                        C* o = reinterpret_cast<C*>(bo.at(offset));
                        // The inputs are kept in separate vectors because a or b is overwritten
                        // when the output lies on it. The value at index n is the guard.
                        std::vector<C> va(n + 1), vb(n + 1), vo(n + 1);
                        for (unsigned i = 0; i <= n; ++i)
                        {
                            va[i] = {defaultInput<T>(i, 1), defaultInput<T>(i, 2)};
                            vb[i] = {defaultInput<T>(i, 3), defaultInput<T>(i, 4)};
                            vo[i] = {defaultInput<T>(i, 5), defaultInput<T>(i, 6)};
                        }
                        std::copy(va.begin(), va.end(), a);
                        std::copy(vb.begin(), vb.end(), b);
                        std::copy(vo.begin(), vo.end(), o);
                        C* out = alias == 0 ? a : alias == 1 ? b : o;
                        // The output array's contents before the call: the starting accumulator
                        // for zvMulAdd, and in both kernels the value that must survive at index
                        // n.
                        std::vector<C> const acc0 = alias == 0 ? va : alias == 1 ? vb : vo;
                        if (accumulate)
                            simd->zvMulAdd(a, b, out, n);
                        else
                            simd->zvMul(a, b, out, n);
                        // Values below m are expected with the grouping of a full pass, those from
                        // m on with that of the remainder.
                        unsigned const m = blockEnd(n, pass);
                        std::string const where = std::string(cls().name) + " " + typeName<T>()
                                                  + (accumulate ? " zvMulAdd" : " zvMul") + " n=" + std::to_string(n)
                                                  + " offset=" + std::to_string(offset)
                                                  + " alias=" + std::to_string(alias);
                        for (unsigned i = 0; i < n; ++i)
                        {
                            // Only the multiply-add depends on i < m, because adding acc.re
                            // earlier or later changes the rounding. The plain product must give
                            // the same bits in a pass and in the remainder.
                            auto const e = accumulate ? refInterleavedMulAdd(va[i].re, va[i].im, vb[i].re, vb[i].im,
                                                                             acc0[i].re, acc0[i].im, i < m, fused)
                                                      : refProduct(va[i].re, va[i].im, vb[i].re, vb[i].im, fused);
                            expectSame(e[0], out[i].re, where + " re " + std::to_string(i));
                            expectSame(e[1], out[i].im, where + " im " + std::to_string(i));
                        }
                        EXPECT_EQ(bitsOf(out[n].re), bitsOf(acc0[n].re)) << where << ": written past n";
                        EXPECT_EQ(bitsOf(out[n].im), bitsOf(acc0[n].im)) << where << ": written past n";
                        // Stops at the first failing combination, so that one wrong path doesn't
                        // report every later length as well.
                        if (::testing::Test::HasFailure())
                            return;
                    }
    }

    // ---- split, through the element-wise harness

    template <typename T>
    void checkSplit()
    {
        bool const fused = cls().fused;
        unsigned const wide = wideShape<T>(cls()).W;
        unsigned const narrow = narrowShape<T>(cls()).W;

        // Four input arrays and two output arrays, in the order a.re, a.im, b.re, b.im and out.re,
        // out.im. The reference sees one element of each input at a time.
        ElementwiseCase<T, 4, 2> add;
        add.name = "zvAdd";
        add.B = wide;
        add.run = [&](auto in, auto out, unsigned n) { simd->zvAdd(in[0], in[1], in[2], in[3], out[0], out[1], n); };
        // The flag is ignored because a single addition rounds the same way in a block and after
        // it.
        add.ref = [](auto const& v, bool) { return std::array<T, 2>{v[0] + v[2], v[1] + v[3]}; };
        checkElementwise(cls(), add);

        ElementwiseCase<T, 4, 2> mul;
        mul.name = "zvMul three-operand";
        mul.B = narrow;
        mul.run = [&](auto in, auto out, unsigned n) {
            // The record holds pointers to mutable T even for operands that are only read, so the
            // constness of the inputs has to be cast away to build it.
            TNWSplitComplex<T> const a{const_cast<T*>(in[0]), const_cast<T*>(in[1])};
            TNWSplitComplex<T> const b{const_cast<T*>(in[2]), const_cast<T*>(in[3])};
            TNWSplitComplex<T> const o{out[0], out[1]};
            simd->zvMul(&a, &b, &o, n);
        };
        mul.ref = [fused](auto const& v, bool) { return refProduct(v[0], v[1], v[2], v[3], fused); };
        checkElementwise(cls(), mul);

        // In-place forms: the outputs start as copies of the accumulating inputs.
        ElementwiseCase<T, 4, 2> mulInPlace;
        mulInPlace.name = "zvMul in place";
        mulInPlace.B = wide;
        // The run function first copies in[0] and in[1] into the outputs. If an output lay on
        // in[2] or in[3], that copy would destroy b before the kernel reads it, so the harness
        // must keep the arrays apart.
        mulInPlace.aliasing = false;
        mulInPlace.run = [&](auto in, auto out, unsigned n) {
            std::copy(in[0], in[0] + n, out[0]);
            std::copy(in[1], in[1] + n, out[1]);
            TNWSplitComplex<T> a{out[0], out[1]};
            TNWSplitComplex<T> const b{const_cast<T*>(in[2]), const_cast<T*>(in[3])};
            simd->zvMul(&a, &b, n);
        };
        // The in-place form must agree with the same reference as the three-operand form, although
        // its block size differs.
        mulInPlace.ref = mul.ref;
        checkElementwise(cls(), mulInPlace);

        ElementwiseCase<T, 6, 2> mulAdd;
        mulAdd.name = "zvMulAdd split";
        // Doubles go two registers per pass here and floats one. With two doubles per register and
        // n = 6, elements 0 to 3 belong to a pass and 4 and 5 to the remainder.
        mulAdd.B = sizeof(T) == 4 ? wide : 2 * wide;
        // The accumulators are copied into the outputs before the call, so an output on an operand
        // array would change that operand. Sharing is tested separately in
        // checkAccumulatorsOnOperands.
        mulAdd.aliasing = false;
        mulAdd.run = [&](auto in, auto out, unsigned n) {
            std::copy(in[4], in[4] + n, out[0]);
            std::copy(in[5], in[5] + n, out[1]);
            simd->zvMulAdd(in[0], in[1], in[2], in[3], out[0], out[1], n);
        };
        mulAdd.ref = [fused](auto const& v, bool inMain) {
            return refSplitMulAdd(v[0], v[1], v[2], v[3], v[4], v[5], inMain, fused);
        };
        checkElementwise(cls(), mulAdd);

        // Inputs 0 to 5 are the re and im arrays of x, y and z, and inputs 6 to 9 are the starting
        // values of the two accumulators, copied to the four outputs before the call.
        ElementwiseCase<T, 10, 4> mulAdd2;
        mulAdd2.name = "zvMulAdd2";
        mulAdd2.B = wide;
        mulAdd2.aliasing = false;
        mulAdd2.run = [&](auto in, auto out, unsigned n) {
            for (unsigned k = 0; k < 4; ++k)
                std::copy(in[6 + k], in[6 + k] + n, out[k]);
            simd->zvMulAdd2(in[0], in[1], in[2], in[3], in[4], in[5], out[0], out[1], out[2], out[3], n);
        };
        mulAdd2.ref = [fused](auto const& v, bool inMain) {
            // Both products share z, in v[4] and v[5]: x * z goes to the first accumulator and y *
            // z to the second.
            auto const first = refSplitMulAdd(v[0], v[1], v[4], v[5], v[6], v[7], inMain, fused);
            auto const second = refSplitMulAdd(v[2], v[3], v[4], v[5], v[8], v[9], inMain, fused);
            return std::array<T, 4>{first[0], first[1], second[0], second[1]};
        };
        checkElementwise(cls(), mulAdd2);
    }

    /// Accumulators on operand arrays: acc on a for zvMulAdd, and for zvMulAdd2 acc1 on z (which
    /// the second product still reads) and acc2 on y; every result equals the one with separate
    /// accumulators holding the same values.
    template <typename T>
    void checkAccumulatorsOnOperands()
    {
        unsigned const wide = wideShape<T>(cls()).W;
        // These counts give remainder only, exactly one register, and two registers with three
        // elements left over, so sharing is tested in both the block and the remainder code.
        for (unsigned n : {1u, wide - 1, wide, 2 * wide + 3})
        {
            auto const xr = testValues<T>(n, 1), xi = testValues<T>(n, 2), yr = testValues<T>(n, 3),
                       yi = testValues<T>(n, 4), zr = testValues<T>(n, 5), zi = testValues<T>(n, 6);
            std::string const where = std::string(cls().name) + " " + typeName<T>() + " n=" + std::to_string(n);

            // Separate accumulators holding copies of z (acc1) and y (acc2).
            std::vector<T> e1r = zr, e1i = zi, e2r = yr, e2i = yi;
            simd->zvMulAdd2(xr.data(), xi.data(), yr.data(), yi.data(), zr.data(), zi.data(), e1r.data(), e1i.data(),
                            e2r.data(), e2i.data(), n);
            std::vector<T> yr2 = yr, yi2 = yi, zr2 = zr, zi2 = zi;
            // The kernel has to read z and y for both products before it stores either
            // accumulator. Storing acc1 first would feed the updated z into the second product.
            simd->zvMulAdd2(xr.data(), xi.data(), yr2.data(), yi2.data(), zr2.data(), zi2.data(), zr2.data(),
                            zi2.data(), yr2.data(), yi2.data(), n);
            // Vectors are compared with ==, so +0 and -0 count as equal here, unlike in the
            // bitwise checks.
            EXPECT_EQ(zr2, e1r) << where << " zvMulAdd2 acc1 on z";
            EXPECT_EQ(zi2, e1i) << where << " zvMulAdd2 acc1 on z";
            EXPECT_EQ(yr2, e2r) << where << " zvMulAdd2 acc2 on y";
            EXPECT_EQ(yi2, e2i) << where << " zvMulAdd2 acc2 on y";

            // The accumulator starts as a copy of x, so this call gives the result that the shared
            // call below must repeat.
            std::vector<T> sr = xr, si = xi;
            simd->zvMulAdd(xr.data(), xi.data(), zr.data(), zi.data(), sr.data(), si.data(), n);
            std::vector<T> ar = xr, ai = xi;
            simd->zvMulAdd(ar.data(), ai.data(), zr.data(), zi.data(), ar.data(), ai.data(), n);
            EXPECT_EQ(ar, sr) << where << " zvMulAdd acc on a";
            EXPECT_EQ(ai, si) << where << " zvMulAdd acc on a";

            // zvMul in place with b the same arrays as a squares every element.
            std::vector<T> qr = xr, qi = xi;
            TNWSplitComplex<T> q{qr.data(), qi.data()};
            // With both operands on the same arrays, the new real part must not be stored before
            // the imaginary part has been computed from the old one. The reference therefore works
            // from the untouched xr and xi.
            simd->zvMul(&q, &q, n);
            for (unsigned i = 0; i < n; ++i)
            {
                auto const e = refProduct(xr[i], xi[i], xr[i], xi[i], cls().fused);
                expectSame(e[0], qr[i], where + " square re");
                expectSame(e[1], qi[i], where + " square im");
            }
        }
    }
};

TEST_P(Complex, ComplexToRealCopiesBits)
{
    checkComplexToReal<float>();
    checkComplexToReal<double>();
}

TEST_P(Complex, InterleavedProductsEveryLengthPathAndAliasing)
{
    checkInterleaved<float>();
    checkInterleaved<double>();
}

TEST_P(Complex, SplitKernelsEveryLengthPathAndAliasing)
{
    checkSplit<float>();
    checkSplit<double>();
}

TEST_P(Complex, AccumulatorsMayShareOperandArrays)
{
    checkAccumulatorsOnOperands<float>();
    checkAccumulatorsOnOperands<double>();
}

// Single values where the rounding steps decide the result.
TEST_P(Complex, FusionAndGroupingShowInTheResult)
{
    bool const fused = cls().fused;
    // An alignment of 16 marks the class with four floats per register; the expectations below
    // depend on that width.
    bool const sse = cls().alignment == 16;
    float const e12 = std::ldexp(1.0f, -12);

    // Interleaved product: the fused classes keep the low bits of ar*br.
    TNWComplex<float> const x{1.0f + e12, 1.0f};
    TNWComplex<float> p{};
    simd->zvMul(&x, &x, &p, 1);
    // (1 + 2^-12)^2 is 1 + 2^-11 + 2^-24. Rounded to float on its own it is a tie that goes to 1 +
    // 2^-11, so subtracting 1 leaves 2^-11. A fused step keeps the 2^-24.
    EXPECT_EQ(p.re, fused ? std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24) : std::ldexp(1.0f, -11)) << cls().name;
    EXPECT_EQ(p.im, 2.0f + std::ldexp(1.0f, -11)) << cls().name;

    // Interleaved multiply-add: a pass rounds the product first, the remainder adds acc.re earlier.
    for (unsigned n : {1u, sse ? 4u : 8u})
    {
        // Each product has the real part 2^-24 - 2^-24. The count of 1 runs only the remainder,
        // while 4 or 8 fills whole passes.
        std::vector<TNWComplex<float>> const a(n, TNWComplex<float>{e12, e12});
        std::vector<TNWComplex<float>> acc(n, TNWComplex<float>{1.0f, 0.0f});
        simd->zvMulAdd(a.data(), a.data(), acc.data(), n);
        for (auto const& v : acc)
        {
            // In a pass the product rounds to 0 and 1 + 0 stays 1. In the remainder 1 + 2^-24 ties
            // back to 1, and subtracting the second 2^-24 then gives 1 - 2^-24, which float can
            // hold.
            EXPECT_EQ(v.re, n == 1 ? 1.0f - std::ldexp(1.0f, -24) : 1.0f) << cls().name << " n=" << n;
            EXPECT_EQ(v.im, std::ldexp(1.0f, -23)) << cls().name << " n=" << n;
        }
    }

    // Split product of (x + xi)(x - xi).
    float re = x.re, im = x.re, bRe = x.re, bIm = -x.re, oRe, oIm;
    TNWSplitComplex<float> const sa{&re, &im}, sb{&bRe, &bIm}, so{&oRe, &oIm};
    simd->zvMul(&sa, &sb, &so, 1);
    // The real part is 2(1 + 2^-12)^2 = 2 + 2^-10 + 2^-23. The last term is half a unit at this
    // size and ties away, leaving 2 + 2^-10 with or without fusion.
    EXPECT_EQ(oRe, 2.0009765625f) << cls().name;
    // The imaginary part is x * x - x * x. Two rounded products cancel to +0, while a fused step
    // subtracts the exact square from the rounded one and leaves -2^-24.
    EXPECT_EQ(bitsOf(oIm), bitsOf(fused ? -std::ldexp(1.0f, -24) : 0.0f)) << cls().name;
    // The same test in double: the square is 1 + 2^-26 + 2^-54, whose last term is lost in
    // rounding and shows up only in the fused imaginary part.
    double dx = 1.0 + std::ldexp(1.0, -27), dnx = -dx, dRe, dIm;
    TNWSplitComplex<double> const da{&dx, &dx}, db{&dx, &dnx}, dout{&dRe, &dIm};
    simd->zvMul(&da, &db, &dout, 1);
    EXPECT_EQ(dRe, 2.0 + std::ldexp(1.0, -25)) << cls().name;
    EXPECT_EQ(bitsOf(dIm), bitsOf(fused ? -std::ldexp(1.0, -54) : 0.0)) << cls().name;

    // Split multiply-add: a block element ends at accRe = 1, a remainder element at 0.
    unsigned const n = 5;
    std::vector<float> const one(n, 1.0f), big(n, 16777216.0f);
    std::vector<float> accRe(n, 1.0f), accIm(n, 0.0f);
    simd->zvMulAdd(one.data(), one.data(), big.data(), big.data(), accRe.data(), accIm.data(), n);
    // The real product is 2^24 - 2^24. A block forms that 0 first and keeps accRe at 1; the
    // remainder adds 1 + 2^24, which rounds to 2^24, and then subtracts 2^24 to reach 0. Of five
    // elements, four fit a register of the 16-byte class, while wider registers leave all five to
    // the remainder.
    EXPECT_EQ(accRe, sse ? std::vector<float>({1, 1, 1, 1, 0}) : std::vector<float>(n, 0.0f)) << cls().name;
    EXPECT_EQ(accIm, std::vector<float>(n, 33554432.0f)) << cls().name;

    // Double: zvMulAdd takes two registers per pass, zvMulAdd2 one.
    if (sse)
    {
        // Six doubles separate the two pass sizes: zvMulAdd covers four in a pass and leaves two
        // to the remainder, while zvMulAdd2 covers all six in three passes. The large value is
        // 2^53, where adding 1 is lost to rounding.
        unsigned const m = 6;
        std::vector<double> const dOne(m, 1.0), dBig(m, 9007199254740992.0);
        std::vector<double> r1(m, 1.0), i1(m, 0.0), r2(m, 1.0), i2(m, 0.0), r3(m, 1.0), i3(m, 0.0);
        simd->zvMulAdd(dOne.data(), dOne.data(), dBig.data(), dBig.data(), r1.data(), i1.data(), m);
        simd->zvMulAdd2(dOne.data(), dOne.data(), dOne.data(), dOne.data(), dBig.data(), dBig.data(), r2.data(),
                        i2.data(), r3.data(), i3.data(), m);
        EXPECT_EQ(r1, std::vector<double>({1, 1, 1, 1, 0, 0}));
        EXPECT_EQ(r2, std::vector<double>(m, 1.0));
        EXPECT_EQ(r3, r2);
    }

    // Infinity times 1: infinite real part, NaN imaginary part, in every kernel.
    float const inf = std::numeric_limits<float>::infinity();
    TNWComplex<float> const ci{inf, 0.0f}, c1{1.0f, 0.0f};
    simd->zvMul(&ci, &c1, &p, 1);
    // The real part is inf * 1 - 0 * 0, which is inf. The imaginary part contains inf * 0, which
    // is NaN, and no kernel may replace it with a special-case result.
    EXPECT_EQ(p.re, inf) << cls().name;
    EXPECT_TRUE(std::isnan(p.im)) << cls().name;
    float iRe = inf, iIm = 0.0f, uRe = 1.0f, uIm = 0.0f, aRe = 0.0f, aIm = 0.0f;
    simd->zvMulAdd(&iRe, &iIm, &uRe, &uIm, &aRe, &aIm, 1);
    EXPECT_EQ(aRe, inf) << cls().name;
    EXPECT_TRUE(std::isnan(aIm)) << cls().name;
}

TEST_P(Complex, EmptyCountsTouchNothing)
{
    // The record itself exists but its pointers are null, so a kernel that loads an element
    // despite the count of 0 would fault. The casts give nullptr a type so that an overload can be
    // chosen.
    TNWSplitComplex<float> rec{nullptr, nullptr};
    simd->vComplexToReal(static_cast<float const*>(nullptr), nullptr, nullptr, 0);
    simd->zvMul(static_cast<TNWComplex<float> const*>(nullptr), nullptr, nullptr, 0);
    simd->zvMulAdd(static_cast<TNWComplex<double> const*>(nullptr), nullptr, nullptr, 0);
    simd->zvAdd(static_cast<float const*>(nullptr), nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    simd->zvMul(&rec, &rec, 0);
    simd->zvMul(static_cast<TNWSplitComplex<float> const*>(&rec), &rec, &rec, 0);
    simd->zvMulAdd(static_cast<double const*>(nullptr), nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    simd->zvMulAdd2(static_cast<float const*>(nullptr), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, 0);
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(Complex);

// vTabi, vTabiExtrp and vInterpQuad: every class against a scalar reference (told main part or
// tail) over every length, path and aliasing mode, the worked examples, and table reads that never
// leave the table: the table sits against an inaccessible page, so a stray read faults.
#include "tests/vector/shaping/ShapingTestSupport.h"

#include <climits>
#include <cmath>
#include <sys/mman.h>
#include <unistd.h>

using namespace tnwtest;

namespace
{

/// The table kernels' contracts, written out per element.
template <typename T>
struct TableRef
{
    // Holds at least one entry in every use here. last() subtracts from an unsigned size, so an
    // empty table would wrap to a huge index.
    std::vector<T> t;
    T scale = 1;
    T offset = 0;
    // Selects one rounding per multiply-add instead of two. It has to match the class under test,
    // because results are compared in the last bit.
    bool fused = false;

    std::size_t last() const { return t.size() - 1; }
    T hi() const { return static_cast<T>(last()); }
    // The slopes of the first and last segment, used beyond the ends. A single entry has no
    // segment, so both are 0 and extrapolation stays on that entry; with two entries both are t[1]
    // - t[0].
    T s0() const { return t.size() >= 2 ? t[1] - t[0] : T(0); }
    T s1() const { return t.size() >= 2 ? t[last()] - t[last() - 1] : T(0); }
    T position(T x) const { return refMulAdd(x, scale, offset, fused); }

    // Interpolates as (1 - f) * t[k] + f * t[k + 1]. Requires 0 <= v < hi(), which keeps k + 1
    // within the table; both tail functions test this before calling. The weighted form rounds
    // differently from the main part's t[k] + f * (t[k + 1] - t[k]), so the two must not be
    // merged.
    T tailInside(T v) const
    {
        T const kt = std::trunc(v);
        auto const k = static_cast<std::size_t>(kt);
        T const f = v - kt;
        return refMulAdd(T(1) - f, t[k], f * t[k + 1], fused);
    }
    // Clamps the position to [0, hi()] before truncating, so the index is valid for any input.
    T tabiMain(T x) const
    {
        // The operand order matters: procMax returns its second argument when the first is NaN, so
        // a NaN position becomes 0 and yields t[0]. Swapping the arguments would let NaN reach the
        // index conversion.
        T const c = procMin(procMax(position(x), T(0)), hi());
        T const kt = std::trunc(c);
        auto const k = static_cast<std::size_t>(kt);
        // At the last entry there is no t[k + 1] to read. Returning the entry itself also keeps a
        // -0.0, which adding a +0 product would turn into +0.
        if (k == last())
            return t[last()];
        return refMulAdd(c - kt, t[k + 1] - t[k], t[k], fused);
    }
    // Branches instead of clamping. NaN fails both comparisons and falls through to t[last()],
    // whereas the main part gives t[0]: for {2, -1, 7, 0.5, 3} that is 3 here and 2 there.
    T tabiTail(T x) const
    {
        T const v = position(x);
        if (v < T(0))
            return t[0];
        if (v < hi())
            return tailInside(v);
        return t[last()];
    }
    // Computes the clamped lookup plus an extrapolation term without branching on the position.
    // For {1, 3, 4} at 3: c = 2, k = 2, u = 0, w = 1, s1 = 1, so the result is 4 + 1 = 5. At -1: k
    // = 0, u = -1, w = 0, s0 = 2, so it is 1 - 2 = -1.
    T extrpMain(T x) const
    {
        T const v = position(x);
        T const lo = procMax(v, T(0));
        T const c = procMin(lo, hi());
        T const kt = std::trunc(c);
        auto const k = static_cast<std::size_t>(kt);
        // The distance below 0, negative there and 0 otherwise; w is likewise the distance above
        // hi(). At +infinity this is inf - inf, hence NaN, and at -infinity w is, so infinite
        // positions give NaN in the main part whatever the slopes are.
        T const u = v - lo;
        T const w = v - procMin(v, hi());
        // Both products are formed for every position, so an infinite slope times a zero distance
        // gives NaN even inside the table. For {1, inf, 4, 5} at 2.5, s0 is infinite and u is 0:
        // the result is NaN, while the tail gives 4.5.
        T const e = fused ? std::fma(w, s1(), u * s0()) : u * s0() + w * s1();
        T const base = t[k] + e;
        if (k == last())
            return base;
        return refMulAdd(c - kt, t[k + 1] - t[k], base, fused);
    }
    // Only the branch taken touches its slope, so a non-finite entry elsewhere does no harm. NaN
    // reaches the last return and stays NaN through v - hi(). At +infinity the sign of s1 decides:
    // positive gives +infinity, negative -infinity, and 0 gives NaN from inf * 0.
    T extrpTail(T x) const
    {
        T const v = position(x);
        if (v < T(0))
            return refMulAdd(v, s0(), t[0], fused);
        if (v < hi())
            return tailInside(v);
        return refMulAdd(v - hi(), s1(), t[last()], fused);
    }
};

// Reference for vInterpQuad: the parabola through t[k - 1], t[k] and t[k + 1], evaluated at f = p
// - k. For {8, 16, 32} at 1.5: k = 1, f = 0.5, q = 0.25, a = -0.25, b = 0.75, side = -2 + 24 = 22,
// centre = 16 - 4 = 12, and the result is 11 + 12 = 23.
template <typename T>
struct QuadRef
{
    std::vector<T> t;
    bool fused = false;

    // Needs 1 <= k <= t.size() - 2, since it reads both neighbours of t[k]. The callers enforce
    // the lower bound only; the upper one rests on the positions passed in.
    T eval(T p, T f, std::size_t k, bool inMain) const
    {
        T const q = f * f;
        T const a = q - f;
        T const b = f + q;
        T const side = fused ? std::fma(a, t[k - 1], b * t[k + 1]) : a * t[k - 1] + b * t[k + 1];
        (void)p;
        // The centre weight 1 - q is applied as t[k] - q * t[k] in the main part and as (1 - q) *
        // t[k] in the tail. They are equal in exact arithmetic but may round apart, as at 0.3 on
        // {1, 3, 2, 5} in float.
        if (inMain)
        {
            T const centre = fused ? std::fma(-q, t[k], t[k]) : t[k] - q * t[k];
            return refMulAdd(T(0.5), side, centre, fused);
        }
        return refMulAdd(T(0.5), side, (T(1) - q) * t[k], fused);
    }
    T main(T p) const
    {
        // The lower clamp makes positions below 1 use the first three entries with f below 0,
        // which extends the same parabola. On the squares at -1: k = 1, f = -2, side = 8, centre =
        // 1 - 4 = -3, result 4 - 3 = 1. NaN also gets k = 1, but f stays NaN and so does the
        // result.
        T const kT = procMax(std::trunc(p), T(1));
        return eval(p, p - kT, static_cast<std::size_t>(kT), true);
    }
    T tail(T p) const
    {
        // Follows the 32-bit truncating conversion of the processor, which gives INT_MIN for NaN
        // and for values out of range. The clamp below then turns that into 1, so even 3e9 reads
        // only t[0], t[1] and t[2]. The test also keeps NaN away from a C++ cast whose result
        // would be undefined.
        long k = (std::isnan(p) || std::fabs(p) >= T(2147483648.0)) ? long(INT_MIN) : long(std::trunc(p));
        if (k < 1)
            k = 1;
        return eval(p, p - static_cast<T>(k), static_cast<std::size_t>(k), false);
    }
};

/// Storage whose first (atStart) or last element lies against a page that cannot be read.
template <typename T>
class EdgeTable
{
public:
    // Maps three pages and closes the outer two, leaving the middle one usable. The values must
    // fit in one page, otherwise the copy itself would run into a closed page.
    EdgeTable(std::vector<T> const& values, bool atStart) : page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* p = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        base = static_cast<char*>(p);
        mprotect(base, page, PROT_NONE);
        mprotect(base + 2 * page, page, PROT_NONE);
        // With atStart a read of t[-1] faults; without it a read of t[L] does. With 4096-byte
        // pages, three floats start at base + 8192 - 12 and end exactly on the border. One object
        // guards one side, so tests build both.
        char* first = atStart ? base + page : base + 2 * page - values.size() * sizeof(T);
        data = reinterpret_cast<T*>(first);
        std::copy(values.begin(), values.end(), data);
    }
    // Releases all three pages at once, which invalidates pointers from get(). Copying is deleted
    // because a second owner would unmap the same range again.
    ~EdgeTable() { munmap(base, 3 * page); }
    EdgeTable(EdgeTable const&) = delete;
    EdgeTable& operator=(EdgeTable const&) = delete;
    T const* get() const { return data; }

private:
    std::size_t page;
    char* base = nullptr;
    T* data = nullptr;
};

// Pairs each kernel call with its scalar reference and its block size B, which decides where the
// main part ends and the tail begins. A wrong B would compare elements with the wrong one of the
// two formulas.
class TableKernels : public SimdClassTest
{
protected:
    template <typename T>
    std::vector<T> randomTable(unsigned L, unsigned seed) const
    {
        std::vector<T> t(L);
        for (unsigned k = 0; k < L; ++k)
            t[k] = defaultInput<T>(k, seed);
        return t;
    }

    /// Positions from below the table to beyond its end, whole positions, the end itself, NaN and
    /// infinities, mapped back through scale and offset.
    template <typename T>
    static std::function<T(unsigned, unsigned)> positionsFor(unsigned L, T scale, T offset)
    {
        // Captures by value because the function outlives this call. Each case divides by scale,
        // so scale must not be 0.
        return [=](unsigned index, unsigned) -> T {
            T const hi = T(L - 1);
            switch (index % 13)
            {
            case 1:
                return qnan<T>();
            case 4:
                return inf<T>();
            case 6:
                return -inf<T>();
            case 8:
                return (T(index % L) - offset) / scale; // near a whole position
            case 10:
                return (hi - offset) / scale; // near the last entry
            case 11:
                // Three quarters of a step past the end: vTabi has to hold the last entry here and
                // vTabiExtrp has to continue with the last slope.
                return (hi + T(0.75) - offset) / scale;
            default:
            {
                T const v = defaultInput<T>(index, 3); // [-4, 4]
                // Stretches [-4, 4] to [-2, hi + 2], so both ends are overshot. With 7 entries hi
                // is 6, and v = -4, 0 and 4 give positions -2, 3 and 8.
                T const pos = (v + T(4)) / T(8) * (hi + T(4)) - T(2);
                return (pos - offset) / scale;
            }
            }
        };
    }

    template <typename T>
    void checkTables(std::vector<T> const& t, T scale, T offset)
    {
        TableRef<T> ref{t, scale, offset, cls().fused};
        unsigned const L = unsigned(t.size());
        std::string const what =
            "(L=" + std::to_string(L) + ", scale=" + describe(scale) + ", offset=" + describe(offset) + ")";

        ElementwiseCase<T, 1> tabi;
        tabi.name = "vTabi" + what;
        tabi.B = tableBlock<T>(cls());
        tabi.input = positionsFor<T>(L, scale, offset);
        tabi.run = [&](auto in, auto out, unsigned n) { simd->vTabi(in[0], scale, offset, t.data(), L, out[0], n); };
        tabi.ref = [&](auto const& v, bool inMain) {
            return std::array<T, 1>{inMain ? ref.tabiMain(v[0]) : ref.tabiTail(v[0])};
        };
        checkElementwise(cls(), tabi);

        // Starts from the vTabi case to keep its block size and inputs, then replaces the name,
        // the call and the reference. All three have to change together.
        ElementwiseCase<T, 1> ex = tabi;
        ex.name = "vTabiExtrp" + what;
        ex.run = [&](auto in, auto out, unsigned n) { simd->vTabiExtrp(in[0], scale, offset, t.data(), L, out[0], n); };
        ex.ref = [&](auto const& v, bool inMain) {
            return std::array<T, 1>{inMain ? ref.extrpMain(v[0]) : ref.extrpTail(v[0])};
        };
        checkElementwise(cls(), ex);
    }

    template <typename T>
    void checkTablesAllCases()
    {
        std::vector<T> t = randomTable<T>(7, 1);
        checkTables<T>(t, T(1.75), T(0.5));
        checkTables<T>(t, T(1), T(0));
        // A negative scale runs through the table backwards: growing inputs give falling
        // positions.
        checkTables<T>(t, T(-0.3), T(2.25));
        t.back() = T(-0.0); // the end entry keeps its sign
        checkTables<T>(t, T(1), T(0));
        t[0] = inf<T>(); // non-finite entries spoil only the parts that use them
        t.back() = -inf<T>();
        checkTables<T>(t, T(1.25), T(0));
        checkTables<T>(randomTable<T>(2, 5), T(0.5), T(0.5));
        checkTables<T>({T(4)}, T(1), T(0)); // one entry: vTabiExtrp extrapolates with slopes 0
    }

    template <typename T>
    void checkQuad(std::vector<T> const& values, unsigned tableOffset)
    {
        // The table takes part in the alignment test: place it aligned and one element off.
        GuardedBuffer<T> storage(unsigned(values.size()));
        T* t = storage.at(tableOffset);
        std::copy(values.begin(), values.end(), t);
        QuadRef<T> ref{values, cls().fused};
        unsigned const L = unsigned(values.size());

        ElementwiseCase<T, 1> q;
        q.name = "vInterpQuad(L=" + std::to_string(L) + ", table offset " + std::to_string(tableOffset) + ")";
        // Four registers of the narrower width, unlike tableBlock, which counts the widest
        // registers; the two block sizes are not interchangeable in general.
        q.B = 4 * narrowLanes<T>(cls());
        q.input = [L](unsigned index, unsigned) -> T {
            switch (index % 11)
            {
            case 2:
                return qnan<T>();
            case 5:
                return -inf<T>();
            case 7:
                // The remainder is at most L - 2, so t[k + 1] is still the last entry at most. The
                // kernel gets no table length and cannot check this itself.
                return T(index % (L - 1)); // whole positions, 0 included
            case 9:
                return T(-1e12);
            default:
            {
                T const v = defaultInput<T>(index, 4);                    // [-4, 4]
                // The top end is L - 1 + 2.9 - 3 = L - 1.1, just short of the last entry. With 9
                // entries the largest position is 7.9, so k = 7 and t[8] is the last entry read.
                return (v + T(4)) / T(8) * (T(L) - T(1) + T(2.9)) - T(3); // [-3, L - 1.1)
            }
            }
        };
        q.run = [&](auto in, auto out, unsigned n) { simd->vInterpQuad(t, in[0], out[0], n); };
        q.ref = [&](auto const& v, bool inMain) { return std::array<T, 1>{inMain ? ref.main(v[0]) : ref.tail(v[0])}; };
        checkElementwise(cls(), q);
    }

    template <typename T>
    void checkTableExamples()
    {
        T const nan = qnan<T>(), pinf = inf<T>();
        unsigned const B = tableBlock<T>(cls());
        // The returned function owns a copy of the table, because the parameter t is gone once
        // this factory returns. It uses t.data() from its own copy on each call.
        auto tabi = [this](std::vector<T> t, T scale = 1, T offset = 0) {
            return [this, t, scale, offset](T const* x, T* o, unsigned n) {
                simd->vTabi(x, scale, offset, t.data(), unsigned(t.size()), o, n);
            };
        };
        auto extrp = [this](std::vector<T> t, T scale = 1, T offset = 0) {
            return [this, t, scale, offset](T const* x, T* o, unsigned n) {
                simd->vTabiExtrp(x, scale, offset, t.data(), unsigned(t.size()), o, n);
            };
        };
        // For examples whose result is the same in the main part and the tail; the others spell
        // out both.
        auto same = [](std::initializer_list<std::pair<T, T>> l) {
            std::vector<Example<T>> v;
            for (auto const& [in, out] : l)
                v.push_back({in, out, out});
            return v;
        };
        std::vector<T> const t5{T(2), T(-1), T(7), T(0.5), T(3)};
        std::vector<Example<T>> whole = same({{T(0), T(2)},
                                              {T(1), T(-1)},
                                              {T(2), T(7)},
                                              {T(3), T(0.5)},
                                              {T(4), T(3)},
                                              {T(-0.5), T(2)},
                                              {T(-1e6), T(2)},
                                              {-pinf, T(2)},
                                              {T(4.5), T(3)},
                                              {pinf, T(3)}});
        whole.push_back({nan, T(2), T(3)}); // NaN: t[0] in the main part, t[L-1] in the tail
        checkExamples<T>(cls(), "vTabi(whole positions and ends)", B, whole, tabi(t5));
        // With one entry hi() is 0, and t[0] and t[L - 1] are the same, so the two NaN rules agree
        // as well.
        checkExamples<T>(cls(), "vTabi(L=1)", B,
                         same({{T(-3), T(9)}, {T(0), T(9)}, {T(0.5), T(9)}, {pinf, T(9)}, {nan, T(9)}}), tabi({T(9)}));

        std::vector<T> const t3{T(1), T(3), T(4)};
        // The end slopes are 2 and 1: -0.5 gives 1 - 0.5 * 2 = 0, and 3 gives 4 + 1 * 1 = 5.
        checkExamples<T>(
            cls(), "vTabiExtrp{1,3,4}", B,
            same({{T(-1), T(-1)}, {T(0.5), T(2)}, {T(2), T(4)}, {T(3), T(5)}, {T(-0.5), T(0)}, {nan, nan}}), extrp(t3));
        // The main part gets NaN from inf - inf, while the tail multiplies the infinity by a
        // positive slope and keeps its sign. The next two tables have last slopes -2 and 0, which
        // turn the tail's result into -infinity and NaN.
        checkExamples<T>(cls(), "vTabiExtrp{1,3,4} infinities", B, {{pinf, nan, pinf}, {-pinf, nan, -pinf}}, extrp(t3));
        checkExamples<T>(cls(), "vTabiExtrp{4,3,1} +inf", B, {{pinf, nan, -pinf}}, extrp({T(4), T(3), T(1)}));
        checkExamples<T>(cls(), "vTabiExtrp{1,3,3} +inf", B, {{pinf, nan, nan}}, extrp({T(1), T(3), T(3)}));
        // Two entries: both slopes are t[1] - t[0], one straight line throughout.
        checkExamples<T>(cls(), "vTabiExtrp{1,3}", B, same({{T(-2), T(-3)}, {T(0.25), T(1.5)}, {T(3), T(7)}}),
                         extrp({T(1), T(3)}));
        // One entry: slopes 0, every finite position gives the entry.
        checkExamples<T>(cls(), "vTabiExtrp{6}", B, same({{T(-2), T(6)}, {T(0), T(6)}, {T(5), T(6)}}), extrp({T(6)}));
        // A non-finite entry among the slope entries spoils every main-part result; the tail only
        // where its branch uses it.
        checkExamples<T>(cls(), "vTabiExtrp{1,inf,4,5}", B, {{T(2.5), nan, T(4.5)}}, extrp({T(1), pinf, T(4), T(5)}));

        if constexpr (sizeof(T) == 4)
        {
            // The two interpolation forms differ in the last bit at 0.2.
            checkExamples<T>(cls(), "vTabi{1,3}", B, {{0.2f, 1.39999998f, 1.40000010f}}, tabi({1.0f, 3.0f}));
            // Pins the two decimal literals to neighbouring bit patterns, so the example above
            // really tells the two forms apart.
            EXPECT_EQ(bitsOf(1.39999998f), 0x3FB33333u);
            EXPECT_EQ(bitsOf(1.40000010f), 0x3FB33334u);
        }
    }

    template <typename T>
    void checkQuadExamples()
    {
        T const nan = qnan<T>();
        unsigned const B = 4 * narrowLanes<T>(cls());
        auto quad = [this](std::vector<T> t) {
            return [this, t](T const* p, T* o, unsigned n) { simd->vInterpQuad(t.data(), p, o, n); };
        };
        auto same = [](std::initializer_list<std::pair<T, T>> l) {
            std::vector<Example<T>> v;
            for (auto const& [in, out] : l)
                v.push_back({in, out, out});
            return v;
        };
        // A parabola through three squares reproduces the square at every position, also below 1
        // where it extrapolates. These inputs are exact in binary, so both centre forms give equal
        // results.
        checkExamples<T>(cls(), "vInterpQuad(squares)", B,
                         same({{T(2.5), T(6.25)},
                               {T(0.5), T(0.25)},
                               {T(-1), T(1)},
                               {T(0), T(0)},
                               {T(1), T(1)},
                               {T(3), T(9)},
                               {nan, nan},
                               {-inf<T>(), nan}}),
                         quad({T(0), T(1), T(4), T(9), T(16)}));
        checkExamples<T>(cls(), "vInterpQuad{0,1,0,1}", B, same({{T(1.5), T(0.75)}, {T(0.5), T(0.75)}}),
                         quad({T(0), T(1), T(0), T(1)}));
        // -0.125 t0 + 0.75 t1 + 0.375 t2 at 1.5
        checkExamples<T>(cls(), "vInterpQuad{8,16,32}", B, same({{T(1.5), T(23)}, {T(0), T(8)}, {T(1), T(16)}}),
                         quad({T(8), T(16), T(32)}));
        // Float only, because the expected values are the outcome of float rounding. Here k = 1
        // and f is about -0.7, so t[3] plays no part.
        if constexpr (sizeof(T) == 4)
            checkExamples<T>(cls(), "vInterpQuad{1,3,2,5}", B, {{0.3f, 1.91500008f, 1.91499996f}},
                             quad({1.0f, 3.0f, 2.0f, 5.0f}));
    }
};

TEST_P(TableKernels, LookupMatchesReference)
{
    checkTablesAllCases<float>();
    checkTablesAllCases<double>();
}

TEST_P(TableKernels, QuadraticInterpolationMatchesReference)
{
    std::vector<float> const tf{3, -1, 0.5f, 2, 8, -4, 1.25f, 0, 6};
    std::vector<double> const td{3, -1, 0.5, 2, 8, -4, 1.25, 0, 6};
    for (unsigned offset : {0u, 1u})
    {
        checkQuad<float>(tf, offset);
        checkQuad<double>(td, offset);
    }
}

TEST_P(TableKernels, WorkedExamples)
{
    checkTableExamples<float>();
    checkTableExamples<double>();
    checkQuadExamples<float>();
    checkQuadExamples<double>();
}

// The same value 0.2 gives the main-part result in a whole block and the tail result below it:
// with n = 32 in TNWAVX all 32 elements get 1.39999998, with n = 31 all get 1.40000010.
TEST_P(TableKernels, TabiSplitFollowsTheBlock)
{
    float const t[2] = {1.0f, 3.0f};
    unsigned const B = tableBlock<float>(cls());
    // A count of B puts every element in the main part, and B - 1 puts every one in the tail.
    for (unsigned n : {B, B - 1})
    {
        std::vector<float> x(n, 0.2f), out(n);
        simd->vTabi(x.data(), 1.0f, 0.0f, t, 2, out.data(), n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(n == B ? 1.39999998f : 1.40000010f, out[i]) << cls().name << " n=" << n << " i=" << i;
    }
    if (std::string(cls().name) == "TNWAVX")
    {
        EXPECT_EQ(32u, B);
    }
}

// The quadratic kernel's two centre forms: 1.91500008 in whole blocks, 1.91499996 below them.
TEST_P(TableKernels, InterpQuadSplitFollowsTheBlock)
{
    float const t[4] = {1.0f, 3.0f, 2.0f, 5.0f};
    unsigned const B = 4 * narrowLanes<float>(cls());
    for (unsigned n : {B, B - 1})
    {
        std::vector<float> p(n, 0.3f), out(n);
        simd->vInterpQuad(t, p.data(), out.data(), n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(n == B ? 1.91500008f : 1.91499996f, out[i]) << cls().name << " n=" << n << " i=" << i;
    }
}

// No entry outside t[0 .. L-1] is read, for positions at and beyond the end, NaN and infinities,
// in the main part and the tail: the table lies against an unreadable page on either side.
TEST_P(TableKernels, LookupNeverLeavesTheTable)
{
    // The argument serves only to pass the element type, which a generic lambda reads back with
    // decltype.
    auto run = [&](auto zero) {
        using T = decltype(zero);
        for (std::vector<T> values : {std::vector<T>{T(1), T(3), T(4)}, std::vector<T>{T(5)}})
        {
            TableRef<T> ref{values, T(1), T(0), cls().fused};
            unsigned const L = unsigned(values.size());
            unsigned const B = tableBlock<T>(cls());
            std::vector<T> x{T(2), T(2.5), T(100), inf<T>(), T(1e30), qnan<T>(), -inf<T>(), T(-5), T(0.5), T(L - 1)};
            // Three whole blocks and five further elements, so one call covers both parts. The
            // comparisons below switch reference at index 3 * B.
            unsigned const n = 3 * B + 5;
            std::vector<T> in(n), out(n);
            for (unsigned i = 0; i < n; ++i)
                in[i] = x[i % x.size()];
            for (bool atStart : {true, false})
            {
                EdgeTable<T> t(values, atStart);
                simd->vTabi(in.data(), T(1), T(0), t.get(), L, out.data(), n);
                for (unsigned i = 0; i < n; ++i)
                    EXPECT_TRUE(sameResult(i < 3 * B ? ref.tabiMain(in[i]) : ref.tabiTail(in[i]), out[i], true))
                        << cls().name << " vTabi L=" << L << " i=" << i << " x=" << describe(in[i]);
                simd->vTabiExtrp(in.data(), T(1), T(0), t.get(), L, out.data(), n);
                for (unsigned i = 0; i < n; ++i)
                    EXPECT_TRUE(sameResult(i < 3 * B ? ref.extrpMain(in[i]) : ref.extrpTail(in[i]), out[i], true))
                        << cls().name << " vTabiExtrp L=" << L << " i=" << i << " x=" << describe(in[i]);
            }
        }
    };
    run(0.0f);
    run(0.0);
}

// An empty table has no entry to return: nothing is read or written. vTabiExtrp reads its end
// slopes only when there is an element to compute.
TEST_P(TableKernels, EmptyTableAndZeroCount)
{
    // The table pointer is null with length 0, so reading an entry would fault, and the intact
    // canary values show that no output was written for any count.
    for (unsigned n : {0u, 1u, 40u, 77u})
    {
        GuardedBuffer<float> x(n), out(n);
        GuardedBuffer<double> xd(n), outd(n);
        simd->vTabi(x.at(0), 1.0f, 0.0f, nullptr, 0, out.at(0), n);
        simd->vTabiExtrp(x.at(0), 1.0f, 0.0f, nullptr, 0, out.at(0), n);
        simd->vTabi(xd.at(0), 1.0, 0.0, nullptr, 0, outd.at(0), n);
        simd->vTabiExtrp(xd.at(0), 1.0, 0.0, nullptr, 0, outd.at(0), n);
        for (unsigned i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(bitsOf(GuardedBuffer<float>::canary()), bitsOf(out.raw()[i])) << cls().name << " n=" << n;
            EXPECT_EQ(bitsOf(GuardedBuffer<double>::canary()), bitsOf(outd.raw()[i])) << cls().name << " n=" << n;
        }
    }
    // Here the table claims five entries but is null, and the count is 0. Computing the end slopes
    // before looking at the count would fault.
    simd->vTabiExtrp(static_cast<float const*>(nullptr), 1.0f, 0.0f, nullptr, 5, nullptr, 0);
    simd->vTabiExtrp(static_cast<double const*>(nullptr), 1.0, 0.0, nullptr, 5, nullptr, 0);
    simd->vTabi(static_cast<double const*>(nullptr), 1.0, 0.0, nullptr, 5, nullptr, 0);
    simd->vInterpQuad(static_cast<float const*>(nullptr), nullptr, nullptr, 0);
}

// Positions of 2^31 and more, and +infinity, are outside the contract but must not index the
// table wildly: the converted index is clamped below at 1 in the main part as in the tail, so only
// t[0], t[1], t[2] are read. In-contract positions keep their exact results.
TEST_P(TableKernels, InterpQuadHugePositionsStayInTheTable)
{
    auto run = [&](auto zero) {
        using T = decltype(zero);
        // With three entries, k = 1 is the only index whose neighbours both exist, so any other
        // index steps outside the table.
        std::vector<T> const values{T(2), T(-1), T(5)};
        QuadRef<T> ref{values, cls().fused};
        unsigned const B = 4 * narrowLanes<T>(cls());
        std::vector<T> const p{inf<T>(),  T(2147483648.0), T(3e9),   T(1e30), T(1.25),
                               qnan<T>(), -inf<T>(),       T(-1e12), T(0.5)};
        unsigned const n = 2 * B + 3;
        std::vector<T> in(n), out(n);
        for (unsigned i = 0; i < n; ++i)
            in[i] = p[i % p.size()];
        for (bool atStart : {true, false})
        {
            EdgeTable<T> t(values, atStart);
            simd->vInterpQuad(t.get(), in.data(), out.data(), n);
            for (unsigned i = 0; i < n; ++i)
            {
                // Huge positive positions are run only to show that they do not fault. Their
                // values are not compared, because QuadRef::main has no upper clamp and would
                // itself index far outside its vector.
                if (std::fabs(in[i]) < T(2) || std::isnan(in[i]) || in[i] < T(0))
                {
                    EXPECT_TRUE(sameResult(i < 2 * B ? ref.main(in[i]) : ref.tail(in[i]), out[i], true))
                        << cls().name << " i=" << i << " p=" << describe(in[i]);
                }
            }
        }
    };
    run(0.0f);
    run(0.0);
}

// The index is found by truncation in the instruction itself, whatever MXCSR's rounding mode.
TEST_P(TableKernels, RoundingDirectionIsInTheInstruction)
{
    double const t[5] = {0, 1, 4, 9, 16};
    // Rounding 2.5 up to index 3 would make vTabi give 9 - 0.5 * 7 = 5.5 instead of 6.5. The
    // correct results are exact in double, so the mode cannot alter them through the arithmetic.
    for (unsigned mode : {_MM_ROUND_UP, _MM_ROUND_DOWN, _MM_ROUND_TOWARD_ZERO})
        for (unsigned n : {1u, 16u, 32u, 37u})
        {
            std::vector<double> x(n, 2.5), a(n), b(n), c(n);
            {
                // Ends before the checks, so the comparisons and messages below run with the
                // previous rounding mode restored.
                MxcsrScope scope(mode);
                simd->vTabi(x.data(), 1.0, 0.0, t, 5, a.data(), n);
                simd->vTabiExtrp(x.data(), 1.0, 0.0, t, 5, b.data(), n);
                simd->vInterpQuad(t, x.data(), c.data(), n);
            }
            for (unsigned i = 0; i < n; ++i)
            {
                EXPECT_EQ(6.5, a[i]) << cls().name << " mode " << mode << " n=" << n;
                EXPECT_EQ(6.5, b[i]) << cls().name << " mode " << mode << " n=" << n;
                EXPECT_EQ(6.25, c[i]) << cls().name << " mode " << mode << " n=" << n;
            }
        }
}

// The TEST_P bodies above run only through an instantiation such as this one.
TNW_INSTANTIATE_FOR_ALL_CLASSES(TableKernels);

} // namespace

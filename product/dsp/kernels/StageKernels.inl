// The product's stage kernels (TNWStageKernels.h): the peak of sliding windows as a logarithm (the
// compressor's detector), hum and noise, a gain on a delayed block with the output shaper after
// it, the wow and flutter read and the crunch pair. Included inside each class namespace of
// product/dsp/kernels/ after the class's traits (Class), the vector library's sequence and shaping
// kernels and the crunch's curve (CrunchCurve.inl); the gain smoothing is in SmoothingKernels.inl.
//
// No library function is called by name here (builtins only): an inline library function compiled
// in two class sources could be merged by the linker into the wider form.

namespace stage
{
using sequence::DoublePair;
using sequence::least;
using sequence::loadPair;
using sequence::readQuadratic;
using sequence::readSixPoint;
using sequence::runFirsts;
using sequence::runSpread;
using sequence::storePair;

// ---- The peak of sliding windows -------------------------------------------------------------

// GCC's AVX-512 maximum passes an undefined vector as its unused merge operand, which its
// uninitialised-use warning takes for a read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
/// c[i] = a[i] > b[i] ? a[i] : b[i], i < count (the vector max compares the same way, NaN included).
inline void largerOf(double const* a, double const* b, double* c, unsigned count)
{
    using V = Class::Vd;
    unsigned i = 0;
    for (; i + V::W <= count; i += V::W)
        V::store(c + i, V::max(V::loadu(a + i), V::loadu(b + i)), UnalignedPath{});
    for (; i < count; ++i)
        c[i] = a[i] > b[i] ? a[i] : b[i];
}
#pragma GCC diagnostic pop

/// Each window's largest value over spans that double: after each pass, spans[i] is the largest of
/// `span` inputs from i on; the last pass joins two spans that overlap to cover the window.
inline void windowPeak(TNWWindowPeak const& p)
{
    unsigned const n = p.n;
    unsigned const window = p.window;
    if (window <= 1)
    {
        __builtin_memcpy(p.out, p.in, n * sizeof(double));
        return;
    }
    unsigned const total = window + n - 1;
    double const* spans = p.in;
    unsigned span = 1;
    for (unsigned pass = 0; 2 * span <= window; ++pass, span *= 2)
    {
        double* next = p.scratch[pass % 2];
        largerOf(spans, spans + span, next, total - 2 * span + 1);
        spans = next;
    }
    largerOf(spans, spans + (window - span), p.out, n);
}

inline void windowPeakOnly(TNWWindowPeak const& p)
{
    if (p.n != 0)
        windowPeak(p);
}

inline void windowPeakLog(TNWWindowPeak const& p)
{
    if (p.n == 0)
        return;
    windowPeak(p);
    // A peak holds while it stays in the window, so the peaks come in runs of equal values: the
    // logarithm runs once per run (each run's first value gathered, converted, spread back).
    unsigned const runs = runFirsts(p.out, p.firsts, p.n);
    vTNW_vLog(p.firsts, p.firsts, runs);
    for (unsigned k = 0; k < runs; ++k)
        p.firsts[k] = p.firsts[k] * p.scale;
    runSpread(p.out, p.firsts, runs, p.n);
}

// ---- The compressor's detector and the gains from its reductions ---------------------------

// GCC's AVX-512 maximum and and-not pass an undefined merge operand (see largerOf).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

/// out[i] = |a[i]|, or with b the larger of |a[i]| and |b[i]|: the sign bits cleared, the larger
/// by the vector maximum (as the vector library's magnitude routines take them).
inline void magnitudes(double const* a, double const* b, double* out, unsigned count)
{
    using V = Class::Vd;
    using R = typename V::R;
    R const sign = V::signBit();
    unsigned i = 0;
    if (b == nullptr)
    {
        for (; i + V::W <= count; i += V::W)
            V::store(out + i, V::andNot(sign, V::loadu(a + i)), UnalignedPath{});
        for (; i < count; ++i)
            out[i] = __builtin_fabs(a[i]);
        return;
    }
    for (; i + V::W <= count; i += V::W)
        V::store(out + i, V::max(V::andNot(sign, V::loadu(a + i)), V::andNot(sign, V::loadu(b + i))), UnalignedPath{});
    for (; i < count; ++i)
    {
        double const x = __builtin_fabs(a[i]), y = __builtin_fabs(b[i]);
        out[i] = x > y ? x : y;
    }
}

inline void detectLevels(TNWDetectorLevels const& d)
{
    bool const two = d.channels >= 2;
    magnitudes(d.history[0], two ? d.history[1] : nullptr, d.detected, d.lookAhead);
    magnitudes(d.block[0], two ? d.block[1] : nullptr, d.detected + d.lookAhead, d.peak.n);
    windowPeakLog(d.peak);
}

inline double finishGain(TNWGainFinish const& g)
{
    using V = Class::Vd;
    using R = typename V::R;
    double* y = g.y;
    unsigned const n = g.n;
    R const slope = V::set1(g.slope), offset = V::set1(g.offset);
    R largest = V::zero();
    unsigned i = 0;
    for (; i + V::W <= n; i += V::W)
    {
        R const v = V::loadu(y + i);
        largest = V::max(largest, v);
        V::store(y + i, V::add(V::mul(v, slope), offset), UnalignedPath{});
    }
    double lane[V::W];
    V::store(lane, largest, UnalignedPath{});
    double top = 0.0;
    for (unsigned l = 0; l < V::W; ++l)
        top = lane[l] > top ? lane[l] : top;
    for (; i < n; ++i)
    {
        top = y[i] > top ? y[i] : top;
        y[i] = y[i] * g.slope + g.offset;
    }
    vTNW_vExp(y, y, n);
    return top;
}
#pragma GCC diagnostic pop

// ---- Hum and noise -----------------------------------------------------------------------------

/// Lanes of the class's double vectors: the first of each pair of a and b side by side (even), the
/// second (odd), and a reversed.
template <typename R, std::size_t... I>
[[gnu::always_inline]] inline R evenLanes(R a, R b, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, b, (2 * I)...);
}
template <typename R, std::size_t... I>
[[gnu::always_inline]] inline R oddLanes(R a, R b, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, b, (2 * I + 1)...);
}
template <typename R, std::size_t... I>
[[gnu::always_inline]] inline R reversedLanes(R a, std::index_sequence<I...>)
{
    return __builtin_shufflevector(a, a, (sizeof...(I) - 1 - I)...);
}

template <bool PerSample>
[[gnu::always_inline]] inline void humAndNoiseSamples(TNWHumAndNoise const& b)
{
    using V = Class::Vd;
    using R = typename V::R;
    constexpr unsigned W = V::W;
    constexpr auto lanes = std::make_index_sequence<W>{};
    using S = Class::S;
    unsigned const n = b.n;
    double const* level = b.level;

    // The hum, read on from the block's position in the table, times the level.
    double* hum = b.humBlock;
    for (unsigned done = 0, at = b.humPosition; done < n;)
    {
        unsigned const count = least(n - done, b.humLength - at);
        double const* table = b.hum + at;
        for (unsigned i = 0; i < count; ++i)
            hum[done + i] = table[i] * level[PerSample ? done + i : 0];
        done += count;
        at = 0;
    }

    // The linear congruential step, modulo 2^32, and the new states as doubles.
    auto* state = reinterpret_cast<std::uint32_t*>(b.state);
    double* s = b.states;
    for (unsigned k = 0; k < 2 * n; ++k)
    {
        state[k] = state[k] * 69069u + 2147846086u;
        s[k] = double(int(state[k]));
    }

    R const scale = V::set1(b.noiseScale);
    R const fixedLevel = V::set1(level[0]);
    for (unsigned c = 0; c < b.numChannels; ++c)
    {
        double* x = b.channels[c];
        bool const even = c % 2 == 0;
        unsigned i = 0;
        for (; i + W <= n; i += W)
        {
            R pairSum;
            if (even)
            {
                R const first = V::loadu(s + 2 * i), second = V::loadu(s + 2 * i + W);
                pairSum = V::add(evenLanes(first, second, lanes), oddLanes(first, second, lanes));
            }
            else
                pairSum = V::add(V::loadu(s + i), reversedLanes(V::loadu(s + 2 * n - W - i), lanes));
            R const l = PerSample ? V::loadu(level + i) : fixedLevel;
            R const withHum = V::add(V::loadu(hum + i), V::loadu(x + i));
            V::store(x + i, V::mulAdd(V::mul(pairSum, scale), l, withHum), UnalignedPath{});
        }
        for (; i < n; ++i)
        {
            double const a = even ? s[2 * i] : s[i];
            double const c2 = even ? s[2 * i + 1] : s[2 * n - 1 - i];
            x[i] = S::mulAdd((a + c2) * b.noiseScale, level[PerSample ? i : 0], hum[i] + x[i]);
        }
    }
}

inline void humAndNoise(TNWHumAndNoise const& b)
{
    b.perSample ? humAndNoiseSamples<true>(b) : humAndNoiseSamples<false>(b);
}

// ---- A gain on a delayed block, then a shaper ----------------------------------------------------

/// out[i] = a[i] x b[i], i < count.
inline void products(double const* a, double const* b, double* out, unsigned count)
{
    using V = Class::Vd;
    unsigned i = 0;
    for (; i + V::W <= count; i += V::W)
        V::store(out + i, V::mul(V::loadu(a + i), V::loadu(b + i)), UnalignedPath{});
    for (; i < count; ++i)
        out[i] = a[i] * b[i];
}

inline void shapeDelayedGain(TNWDelayedGain const& g)
{
    unsigned const n = g.n;
    unsigned const D = g.delay;
    if (n == 0)
        return;
    for (unsigned c = 0; c < g.channels; ++c)
    {
        double* block = g.block[c];
        double* history = g.history[c];
        double const* gain = g.gain[c];
        double* product = g.products + c * n;
        unsigned const early = least(n, D);
        products(history, gain, product, early);
        products(block, gain + early, product + early, n - early);
        // The history moves on by the block.
        if (n >= D)
            __builtin_memcpy(history, block + (n - D), D * sizeof(double));
        else
        {
            __builtin_memmove(history, history + n, (D - n) * sizeof(double));
            __builtin_memcpy(history + (D - n), block, n * sizeof(double));
        }
    }
    using V = Class::Vd;
    constexpr unsigned step = shaping::tableRegs<V> * V::W;
    if (g.replace && n % step == 0)
    {
        // Each channel's products are whole steps of the lookup's vector loop, as they are side by
        // side: read straight into the blocks, the same values.
        for (unsigned c = 0; c < g.channels; ++c)
            shaping::tabi<V>(g.products + c * n, g.scale, g.offset, g.table, g.tableSize, g.block[c], n);
        return;
    }
    shaping::tabi<V>(g.products, g.scale, g.offset, g.table, g.tableSize, g.shaped, g.channels * n);
    double const* result = g.replace ? g.shaped : g.products;
    for (unsigned c = 0; c < g.channels; ++c)
        __builtin_memcpy(g.block[c], result + c * n, n * sizeof(double));
}

// ---- Wow and flutter read ---------------------------------------------------------------------

// GCC's AVX-512 minimum and maximum pass an undefined merge operand (see largerOf).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
inline void wowRead(TNWWowRead const& w)
{
    unsigned const n = w.n;
    if (n == 0)
        return;
    using V = Class::Vd;
    double* p = w.positions;
    shaping::parabolaWaveRamp<V>(w.start[0], w.step[0], w.factor[0], nullptr, p, n);
    shaping::parabolaWaveRamp<V>(w.start[1], w.step[1], w.factor[1], p, p, n);
    // Limited as the block routine limits (the upper limit first, then the lower one by a maximum
    // that keeps its second operand), then origin - offset as x (-1) + origin.
    // (The vector minimum and maximum compare as those conditions do, NaN included.)
    double const lo = 0.0, hi = w.maxOffset, origin = w.origin;
    auto const vlo = V::set1(lo), vhi = V::set1(hi), minusOne = V::set1(-1.0), vorigin = V::set1(origin);
    unsigned i = 0;
    for (; i + V::W <= n; i += V::W)
    {
        auto const limited = V::max(vlo, V::min(vhi, V::loadu(p + i)));
        V::store(p + i, V::add(V::mul(limited, minusOne), vorigin), UnalignedPath{});
    }
    for (; i < n; ++i)
    {
        double const upper = p[i] > hi ? hi : p[i];
        double const limited = lo > upper ? lo : upper;
        p[i] = limited * -1.0 + origin;
    }
    for (unsigned c = 0; c < w.channels; ++c)
        w.quadratic ? readQuadratic(w.source[c], p, w.out[c], n) : readSixPoint(w.source[c], p, w.out[c], n);
}
#pragma GCC diagnostic pop

// ---- The crunch pair ---------------------------------------------------------------------------

/// A section's coefficients and state in registers, a channel in each lane.
struct LanePair
{
    DoublePair b0, b1, b2, a1, a2, s1, s2;

    explicit LanePair(TNWLanePairSection const& s)
        : b0(loadPair(s.b0)),
          b1(loadPair(s.b1)),
          b2(loadPair(s.b2)),
          a1(loadPair(s.a1)),
          a2(loadPair(s.a2)),
          s1(loadPair(s.s1)),
          s2(loadPair(s.s2))
    {
    }

    void storeState(TNWLanePairSection& s) const
    {
        storePair(s.s1, s1);
        storePair(s.s2, s2);
    }

    /// y = b0 x + s1; s1 = (b1 x + s2) - a1 y; s2 = b2 x - a2 y.
    [[gnu::always_inline]] DoublePair step(DoublePair x)
    {
        DoublePair const out = b0 * x + s1;
        s1 = (b1 * x + s2) - a1 * out;
        s2 = b2 * x - a2 * out;
        return out;
    }

    /// step() for a first-order section (b2 = a2 = 0, so that s2 stays zero): y = b0 x + s1;
    /// s1 = b1 x - a1 y. The same values; only the sign of an exactly zero state can differ.
    [[gnu::always_inline]] DoublePair firstOrderStep(DoublePair x)
    {
        DoublePair const out = b0 * x + s1;
        s1 = b1 * x - a1 * out;
        return out;
    }
};

/// The saturator on both lanes outside the negative curve's knee (which passes unchanged there),
/// with few operations and no branches (the pre-emphasised signal sits around the thresholds and
/// changes sign often, so branches would be mispredicted). Each curve's outer segments bend towards
/// zero, so a curve is its identity limited by its two segments: max(lower segment, v) and then
/// min(that, upper segment) pick the segment that the curve picks (where two candidates round to
/// the same value, either is that value). `upperSlope` is the positive curve's upper slope for the
/// drive.
[[gnu::always_inline]] inline DoublePair saturateOutsideKnee(DoublePair v, DoublePair s, DoublePair upperSlope)
{
    using namespace tnw_crunch_curve;
    auto const min = [](DoublePair a, DoublePair b) { return a < b ? a : b; };
    auto const max = [](DoublePair a, DoublePair b) { return a > b ? a : b; };
    DoublePair const positiveHigh = (v - positiveUpperEdge) * upperSlope + positiveUpperEdge;
    DoublePair const positiveLow = (v + positiveLowerEdge) * positiveLowerSlope - positiveLowerEdge;
    DoublePair const negativeHigh = (v - negativeUpperEdge) * negativeUpperSlope + negativeUpperEdge;
    DoublePair const negativeLow = (v + kneeTop) * negativeLowerSlope - kneeTop;
    DoublePair const positive = min(max(positiveLow, v), positiveHigh);
    DoublePair const negative = min(max(negativeLow, v), negativeHigh);
    return s >= 0.0 ? positive : negative;
}

/// The lanes (bits 0 and 1) where the negative curve's knee applies: s < 0 and v strictly between
/// the knee's ends.
[[gnu::always_inline]] inline unsigned kneeLanes(DoublePair v, DoublePair s)
{
    using namespace tnw_crunch_curve;
    auto const m = (s < 0.0) & (v > -kneeBottom) & (v < -kneeTop);
    return unsigned(_mm_movemask_pd(reinterpret_cast<__m128d>(m)));
}

/// y with the knee's lanes replaced by the knee's curve at v, the logarithm by the vector routine
/// (the same bits whatever else it is given). Out of line: a few per cent of the
/// pairs come here.
[[gnu::noinline]] inline DoublePair shapeKneeLanes(DoublePair y, DoublePair v, DoublePair d, unsigned lanes)
{
    double negated[2] = {-v[0], -v[1]};
    double logarithm[2];
    vTNW_vLog(negated, logarithm, 2);
    for (unsigned k = 0; k < 2; ++k)
        if ((lanes >> k) & 1u)
            y[k] = tnw_crunch_curve::kneeCurve(v[k], logarithm[k], d[k]);
    return y;
}

/// The crunch, sample by sample: pre-emphasis, saturator, de-emphasis, makeup and high-pass, the
/// states in registers. The loop is skewed: each step runs the pre-emphasis and the saturator of
/// sample i + lag beside the de-emphasis and high-pass of sample i, so that the three filters'
/// serial chains run side by side and the de-emphasis never waits for the saturator. The saturated
/// pairs wait in a small ring.
template <bool Ramping>
[[gnu::always_inline]] inline void crunchPairSamples(TNWCrunchPair& run, unsigned n)
{
    using namespace tnw_crunch_curve;
    constexpr unsigned lag = 8, ringSize = 16; // ring: a power of two above lag
    LanePair pre(run.pre), de(run.de), hp(run.hp);
    double const* const in0 = run.in[0];
    double const* const in1 = run.in[1];
    double* const out0 = run.out[0];
    double* const out1 = run.out[1];
    double const* const drive = run.drive;
    double const* const makeup = run.makeup;
    DoublePair ring[ringSize];
    DoublePair const fixedDrive = DoublePair{} + drive[0];
    DoublePair const fixedSlope = positiveUpperSlope - positiveDriveSlope * fixedDrive;
    auto const shapeSample = [&](unsigned i) {
        DoublePair const d = Ramping ? DoublePair{} + drive[i] : fixedDrive;
        DoublePair const upperSlope = Ramping ? positiveUpperSlope - positiveDriveSlope * d : fixedSlope;
        DoublePair const x{in0[i], in1[i]};
        DoublePair const v = pre.firstOrderStep(x);
        DoublePair y = saturateOutsideKnee(v, x, upperSlope);
        unsigned const knee = kneeLanes(v, x);
        if (__builtin_expect(knee != 0, 0))
            y = shapeKneeLanes(y, v, d, knee);
        ring[i % ringSize] = y;
    };
    auto const filterSample = [&](unsigned i) {
        DoublePair const h = hp.step(de.firstOrderStep(ring[i % ringSize]) * makeup[Ramping ? i : 0]);
        out0[i] = h[0];
        out1[i] = h[1];
    };
    unsigned const ahead = least(lag, n);
    for (unsigned i = 0; i < ahead; ++i)
        shapeSample(i);
    unsigned i = 0;
    for (; i + lag < n; ++i)
    {
        shapeSample(i + lag);
        filterSample(i);
    }
    for (; i < n; ++i)
        filterSample(i);
    pre.storeState(run.pre);
    de.storeState(run.de);
    hp.storeState(run.hp);
}

inline void crunchPair(TNWCrunchPair& run, unsigned n)
{
    run.ramping ? crunchPairSamples<true>(run, n) : crunchPairSamples<false>(run, n);
}
} // namespace stage

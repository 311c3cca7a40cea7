// The compressor's gain smoothing (TNWStageKernels::smoothGain, TNWGainSmoothing), included inside
// each class namespace of product/dsp/kernels/ after StageKernels.inl. The AVX2 and AVX-512 classes
// fuse its multiply-adds (one instruction and one rounding: a shorter chain; Class::fusedSmoothing),
// the others keep them apart; the two forms differ by rounding only, and each gives the same
// results run after run.
//
// Each step depends on the previous output and on the running sum of the last W outputs. Only that
// chain runs sample by sample: the block is cut into pieces, and for each piece what does not
// depend on the outputs (the target T, the timing columns and their blend weight) is computed
// first, over the whole piece (prepareColumns), where the compiler can vectorise it. The chain is
// kept short: the sum before sample i is the part known a sample earlier plus the newest output
// (s = split + yIn); the smoothing factor comes from the table entry picked with the sum one output
// older, its polynomial evaluated at t = 32 (exponent - entry), which is split-known plus a
// multiple of yIn. So the chain runs from yIn through one multiply-add to t, the polynomial, the
// step and the sum of the two columns, while the choice of the entry and of the path run beside
// it. Where the newest output moved the exponent by more than an entry's width (a fast attack),
// near the release's cap or outside the table, the step takes the direct path.

namespace smoothing
{
using sequence::DoublePair;
using sequence::loadPair;
using namespace tnw_gain_smoothing;

// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ScalarExp.inl"
// clang-format on

constexpr unsigned lastGainColumn = gainColumns - 1;     // 63
constexpr unsigned lastAmountRow = amountRows - 1;       // 20
constexpr unsigned lastTimingColumn = timingColumns - 1; // 22
using scalar_exp_detail::expShift;

/// exp(-z) for z >= 0 (or +inf). Below 1/64, where the smoothing nearly always runs, a degree-6
/// Taylor polynomial (error below z^7 / 5040 < 5e-17) in Estrin's form, much shorter on the serial
/// chain than the library call.
inline double decay(double z)
{
    if (z < 0.015625)
    {
        double const z2 = z * z;
        double const high = (1.0 / 24.0 - z * (1.0 / 120.0)) + z2 * (1.0 / 720.0);
        return (1.0 - z) + z2 * ((0.5 - z * (1.0 / 6.0)) + z2 * high);
    }
    return scalarExp(-z);
}

/// decay of both lanes, each as decay gives it.
inline DoublePair decay(DoublePair z)
{
    if (!(z[0] < 0.015625 && z[1] < 0.015625))
        return DoublePair{decay(z[0]), decay(z[1])};
    DoublePair const z2 = z * z;
    DoublePair const high = (1.0 / 24.0 - z * (1.0 / 120.0)) + z2 * (1.0 / 720.0);
    return (1.0 - z) + z2 * ((0.5 - z * (1.0 / 6.0)) + z2 * high);
}

/// The timing position, inline for the per-sample loop: 22 - m with m = -max(level, threshold) / 3
/// limited to 0 .. 22 (0 for NaN).
inline double columnPosition(double levelDb, double thresholdDb)
{
    double const over = levelDb > thresholdDb ? levelDb - thresholdDb : 0.0;
    double m = (-over - thresholdDb) / 3.0;
    if (!(m > 0.0))
        m = 0.0; // also NaN
    else if (m > double(lastTimingColumn))
        m = double(lastTimingColumn);
    return double(lastTimingColumn) - m;
}

/// True when both exponents lie where the table serves (so never for NaN or infinities).
inline bool inDecayTable(DoublePair x)
{
    constexpr double top = decayTableHigh - 0.5 / decayTableStepsPerUnit;
    return x[0] >= decayTableLow && x[0] < top && x[1] >= decayTableLow && x[1] < top;
}

/// The low 32 bits of each lane (an entry's index plus expShift) as indices.
[[gnu::always_inline]] inline void indicesOf(DoublePair nearest, unsigned& k0, unsigned& k1)
{
    __m128i const bits = _mm_castpd_si128(nearest);
    k0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bits));
    k1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(bits, bits)));
}

/// base + scale x the polynomials of two entries (lane 0 and lane 1) at t (in steps of the table
/// from each entry's exponent). Accurate for |t| <= 1/2, where the truncation is below 2e-14 of the
/// rate, and still within 2e-12 of it for |t| <= 1. The scale enters the polynomial's two halves
/// apart: where scale and base are ready before t's square is, the result is then only one fused
/// step behind the polynomial's inner part.
inline DoublePair scaledDecayPolynomial(DoublePair t, double const* e0, double const* e1, DoublePair scale,
                                        DoublePair base)
{
    auto pair = [&](unsigned a) -> DoublePair { return _mm_loadh_pd(_mm_load_sd(e0 + a), e1 + a); };
    DoublePair const t2 = t * t;
    DoublePair const low = pair(0) + pair(1) * t;
    DoublePair const mid = pair(2) + pair(3) * t;
    DoublePair const high = pair(4) + pair(5) * t;
    DoublePair const scaledLow = base + scale * low;
    return scaledLow + (scale * t2) * (mid + t2 * high);
}

/// The polynomials alone.
inline DoublePair decayPolynomial(DoublePair t, double const* e0, double const* e1)
{
    return scaledDecayPolynomial(t, e0, e1, DoublePair{1.0, 1.0}, DoublePair{0.0, 0.0});
}

/// exp(-exp(x)) of both lanes, each in the table's range (inDecayTable).
inline DoublePair decayOfExponent(DoublePair x, double const* table)
{
    DoublePair const scaled = (x - decayTableLow) * decayTableStepsPerUnit;
    DoublePair const kd = scaled + expShift;
    DoublePair const t = scaled - (kd - expShift); // -1/2 .. 1/2
    unsigned k0, k1;
    indicesOf(kd, k0, k1);
    return decayPolynomial(t, table + k0 * decayCoefficients, table + k1 * decayCoefficients);
}

/// The smoothing factor of one step from its exponent, as the smoothing's direct path computes it
/// where the table does not serve.
inline double smoothingDecay(double exponent, double const* table)
{
    DoublePair const x{exponent, exponent};
    if (inDecayTable(x))
        return decayOfExponent(x, table)[0];
    return decay(scalarExp(exponent));
}

/// How a smoothing step finds its factor, for both columns at once: from the nearest table entry's
/// polynomial at t while the newest output moved the exponent by at most an entry's width
/// (|t| <= 1), at the release's cap where both columns surely take it, else straight from the
/// exponent. Exponents are on the decay table's scale.
struct DecayPaths
{
    DoublePair releaseCap;
    DoublePair cappedDecay;
    /// Below lnReleaseFree (an exponent) and freeScaled (scaled) a release is surely under the
    /// cap; above capSureScaled it surely takes it.
    double lnReleaseFree;
    double capSureScaled;
    double freeScaled;
    double const* entries;

    /// The paths of a block's smoothing. The capped decay is formed where this is inlined: the
    /// fused form fuses it as it does the steps.
    [[gnu::always_inline]] static DecayPaths of(TNWGainSmoothing const& b)
    {
        DoublePair const releaseCap{b.maxReleaseRate, b.maxReleaseRate};
        return {releaseCap, decay(releaseCap), b.lnReleaseFree, b.capSureScaled, b.freeScaled, b.decayTable};
    }

    /// The entry nearest to the exponents `predicted` (held to the table; a NaN to its start), as
    /// the bits of the entry's index plus expShift.
    [[gnu::always_inline]] static DoublePair nearestEntry(DoublePair predicted)
    {
        __m128d const lastEntry = _mm_set1_pd(double(decayTableSize - 1));
        __m128d const held = _mm_min_pd(_mm_max_pd(predicted, _mm_setzero_pd()), lastEntry);
        return _mm_add_pd(held, _mm_set1_pd(expShift));
    }

    /// base + away x the factor of a step whose exponent is `now`, t from the entry `nearest` (as
    /// nearestEntry gives it).
    [[gnu::always_inline]] DoublePair step(DoublePair t, DoublePair nearest, DoublePair now, bool rising,
                                           DoublePair away, DoublePair base) const
    {
        bool const belowCap = rising || (now[0] < freeScaled && now[1] < freeScaled);
        if (belowCap && _mm_movemask_pd(_mm_cmple_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), t), _mm_set1_pd(1.0))) == 3)
        {
            unsigned e0, e1;
            indicesOf(nearest, e0, e1);
            return scaledDecayPolynomial(t, entries + e0 * decayCoefficients, entries + e1 * decayCoefficients, away,
                                         base);
        }
        bool const capped = !rising && now[0] > capSureScaled && now[1] > capSureScaled;
        // Capped: both columns at the release's shortest time constant.
        DoublePair const factor = capped ? cappedDecay : direct(now, rising);
        return base + away * factor;
    }

    /// The direct path: the factor from the exponent itself.
    [[gnu::always_inline]] DoublePair direct(DoublePair scaledExponent, bool rising) const
    {
        DoublePair const exponent = scaledExponent * (1.0 / decayTableStepsPerUnit) + decayTableLow;
        if (inDecayTable(exponent) && (rising || (exponent[0] < lnReleaseFree && exponent[1] < lnReleaseFree)))
            return decayOfExponent(exponent, entries);
        DoublePair rate = scalarExp(exponent);
        if (!rising)
            rate = releaseCap < rate ? releaseCap : rate; // the smaller
        return decay(rate);
    }
};

/// The logarithm of a rate timeScale / multiplier on the decay table's scale (exponent minus the
/// table's start, times its steps per unit). A multiplier of 0 (or below) makes tau 0: the rate is
/// infinite and the step jumps (release is then held at its shortest time constant).
inline double scaledLnRate(double lnTimeScale, double multiplier)
{
    double const ln = multiplier > 0.0 ? lnTimeScale - __builtin_log(multiplier) : __builtin_inf();
    return (ln - decayTableLow) * decayTableStepsPerUnit;
}

/// The column pair of two neighbouring columns' a, b and c (lane 0 the first column).
inline TNWGainColumns makeColumnPair(double a0, double b0, double c0, double a1, double b1, double c1, double inverseW)
{
    DoublePair const a{a0, a1}, b{b0, b1}, c{c0, c1};
    TNWGainColumns pair;
    sequence::storePair(pair.aPlusB, (a + b) * decayTableStepsPerUnit);
    sequence::storePair(pair.aMinusB, (a - b) * decayTableStepsPerUnit);
    sequence::storePair(pair.slope, b * inverseW * decayTableStepsPerUnit);
    sequence::storePair(pair.c, c);
    sequence::storePair(pair.cRelease, 0.75 * c);
    return pair;
}

/// Column `column` and the next one (the last: itself) of the timing tables at `amount`. Out of
/// line, so that the fused form keeps its products apart as every class does (the same pairs as
/// the settled amount's, which the caller builds).
[[gnu::noinline]] inline TNWGainColumns columnPair(TNWGainSmoothing const& b, double amount, unsigned column)
{
    auto const r = static_cast<unsigned>(__builtin_floor(amount));
    double const fr = amount - double(r);
    unsigned const r1 = sequence::least(r + 1, lastAmountRow);
    unsigned const next = sequence::least(column + 1, lastTimingColumn);
    auto at = [&](unsigned table, unsigned q) {
        double const* t = b.timingTables[table];
        return t[r1 * timingColumns + q] * fr + t[r * timingColumns + q] * (1.0 - fr);
    };
    return makeColumnPair(at(0, column), at(1, column), at(2, column), at(0, next), at(1, next), at(2, next),
                          1.0 / double(b.averagingLength));
}

/// A step's column pair in registers.
struct Columns
{
    DoublePair aPlusB, aMinusB, slope, c, cRelease;
    [[gnu::always_inline]] explicit Columns(TNWGainColumns const& p)
        : aPlusB(loadPair(p.aPlusB)),
          aMinusB(loadPair(p.aMinusB)),
          slope(loadPair(p.slope)),
          c(loadPair(p.c)),
          cRelease(loadPair(p.cRelease))
    {
    }
};

/// The settled amount: the gain table's row and the timing columns were blended for it; every
/// sample reads them by its first column. Four samples at a time in the compiler's generic vectors,
/// the last ones padded; lane for lane the same arithmetic as one sample alone. The whole parts are
/// truncations (the values are never negative), converted four at once. The pieces are a multiple
/// of four long, so a padded tail's four results still fit in them.
[[gnu::always_inline]] inline void prepareSettledColumns(TNWGainSmoothing const& b, unsigned count, double const* level,
                                                         double const* threshold)
{
    double* T = b.pieceTarget;
    double* weight = b.pieceWeight;
    unsigned* column = b.pieceColumns;
    double const* G = b.settledGainRow;
    static_assert(piece % 4 == 0);
    using Quad = double __attribute__((vector_size(32)));
    using UnalignedQuad = double __attribute__((vector_size(32), aligned(8), may_alias));
    using Whole = int __attribute__((vector_size(16)));
    Quad const zero{}, lastGain = zero + double(lastGainColumn), lastTiming = zero + double(lastTimingColumn);
    Whole const nextToLast = Whole{} + int(lastGainColumn - 1);
    for (unsigned i = 0; i < count; i += 4)
    {
        Quad L, theta;
        if (i + 4 <= count)
        {
            L = *reinterpret_cast<UnalignedQuad const*>(level + i);
            theta = *reinterpret_cast<UnalignedQuad const*>(threshold + i);
        }
        else
        {
            L = theta = zero;
            for (unsigned q = 0; i + q < count; ++q)
            {
                L[q] = level[i + q];
                theta[q] = threshold[i + q];
            }
        }
        auto const over = L > theta;
        Quad const above = over ? L - theta : zero;
        Quad const oc = above < lastGain ? above : lastGain;
        Whole const k = __builtin_convertvector(oc, Whole);
        Quad const fo = oc - __builtin_convertvector(k, Quad);
        Whole const k1 = (k < nextToLast ? k : nextToLast) + 1;
        Quad const g{G[k[0]], G[k[1]], G[k[2]], G[k[3]]};
        Quad const next{G[k1[0]], G[k1[1]], G[k1[2]], G[k1[3]]};
        *reinterpret_cast<UnalignedQuad*>(T + i) = over ? g + (next - g) * fo : zero;
        // columnPosition without branches.
        Quad m = (-above - theta) / 3.0;
        m = m > zero ? m : zero; // NaN too
        m = m < lastTiming ? m : lastTiming;
        Quad const j = lastTiming - m;
        Whole const i0 = __builtin_convertvector(j, Whole);
        *reinterpret_cast<UnalignedQuad*>(weight + i) = j - __builtin_convertvector(i0, Quad);
        __builtin_memcpy(column + i, &i0, sizeof i0);
    }
}

/// The amount ramps: the tables are read at every sample's amount, and each sample's column pair
/// goes to the piece's own list.
[[gnu::always_inline]] inline void prepareRampingColumns(TNWGainSmoothing const& b, unsigned from, unsigned count,
                                                         double const* level, double const* threshold)
{
    double* T = b.pieceTarget;
    double* weight = b.pieceWeight;
    unsigned* column = b.pieceColumns;
    double const* amount = b.amount + from;
    for (unsigned i = 0; i < count; ++i)
    {
        double const L = level[i];
        double const theta = threshold[i];
        double const alpha = amount[i];
        double t = 0.0;
        if (L > theta)
        {
            double const ac = alpha < 0.0 ? 0.0 : (double(lastAmountRow) < alpha ? double(lastAmountRow) : alpha);
            auto const r = static_cast<unsigned>(ac);
            double const fr = ac - double(r);
            double const oc = sequence::least(L - theta, double(lastGainColumn));
            auto const k = static_cast<unsigned>(oc);
            double const fo = oc - double(k);
            unsigned const k1 = sequence::least(k, lastGainColumn - 1) + 1;
            unsigned const r1 = sequence::least(r, lastAmountRow - 1) + 1;
            double const* g0 = b.gainRows[r];
            double const* g1 = b.gainRows[r1];
            double const t0 = g0[k] + (g0[k1] - g0[k]) * fo;
            double const t1 = g1[k] + (g1[k1] - g1[k]) * fo;
            t = t0 + (t1 - t0) * fr;
        }
        T[i] = t;
        double const j = columnPosition(L, theta);
        auto const i0 = static_cast<unsigned>(j);
        weight[i] = j - double(i0);
        b.pieceColumnPairs[i] = columnPair(b, alpha, i0);
        column[i] = i;
    }
}

/// For samples from .. from + count - 1 (count <= piece): the target T, the timing columns (an
/// index into the settled columns, or into the piece's own while the amount ramps) and the second
/// column's blend weight.
[[gnu::always_inline]] inline void prepareColumns(TNWGainSmoothing const& b, unsigned from, unsigned count)
{
    double const* threshold = b.threshold + from;
    if (!b.amountRamps)
        prepareSettledColumns(b, count, b.level + from, threshold);
    else
        prepareRampingColumns(b, from, count, b.level + from, threshold);
}

/// The smoothing of K channels' blocks (1 or 2) side by side: the same steps for each, sample by
/// sample in turn, so that the channels' serial chains, which share nothing, overlap. Every channel
/// gets exactly what it would alone. sums[k]: the sum of channel k's newest W outputs.
template <unsigned K>
[[gnu::always_inline]] inline void smoothBody(TNWGainSmoothing const* const* blocks, double* sums)
{
    TNWGainSmoothing const& first = *blocks[0];
    unsigned const n = first.n;
    unsigned const W = first.averagingLength;
    double const inverseW = 1.0 / double(W);

    // The time constant enters only as timeScale / tau, so the smoothing factor is
    // exp(-exp(ln(timeScale / multiplier) - a T -+ b d)): no division on the serial chain, and the
    // logarithms of the multipliers come once per block unless they ramp. Exponents are kept on
    // the decay table's scale: (exponent - its start) x its steps per unit.
    struct Chain
    {
        TNWGainSmoothing const* b;
        DecayPaths paths;
        TNWGainColumns const* pairs;
        // The outputs are kept in both lanes of a pair, as the lanes' sum leaves them and as both
        // columns read them.
        double split;   // for sample 0 the whole sum is known
        DoublePair yIn; // the output that completes the sum (none for sample 0)
        DoublePair yPrev;
        // The sum one output older (split with the output before yIn in yIn's place) picks the
        // entry. It is kept as the previous step's split less its dropped value, plus that step's
        // yIn and yPrev: the newest output then reaches the entry through one add and one
        // multiply-add.
        double olderKnown;
        DoublePair olderNewest;
    };
    Chain chains[K];
    for (unsigned k = 0; k < K; ++k)
    {
        TNWGainSmoothing const& b = *blocks[k];
        chains[k] = Chain{&b,    DecayPaths::of(b),    b.amountRamps ? b.pieceColumnPairs : b.settledColumns,
                          b.sum, DoublePair{0.0, 0.0}, DoublePair{b.prev, b.prev},
                          b.sum, DoublePair{0.0, 0.0}};
    }

    for (unsigned from = 0; from < n; from += piece)
    {
        unsigned const count = sequence::least(piece, n - from);
        for (unsigned k = 0; k < K; ++k)
            prepareColumns(*blocks[k], from, count);

        // One step along attack or release: the output for sample i of the piece.
        auto step = [&](Chain const& ch, unsigned i, double s, bool rising) __attribute__((always_inline))
        {
            TNWGainSmoothing const& b = *ch.b;
            double const* T = b.pieceTarget;
            double const* weight = b.pieceWeight;
            unsigned const* column = b.pieceColumns;
            double const lnTimeScale = b.lnTimeScale;
            auto lnRateScaled = [lnTimeScale](double multiplier) __attribute__((always_inline))
            {
                return scaledLnRate(lnTimeScale, multiplier);
            };
            Columns const c(ch.pairs[column[i]]);
            double const target = T[i];
            double const lnMultiplier = rising ? (b.attackRamps ? lnRateScaled(b.attack[from + i]) : b.lnAttack)
                                               : (b.releaseRamps ? lnRateScaled(b.release[from + i]) : b.lnRelease);
            // Attack: tau = exp(a T + b d) x attack, target T + cc d. Release: tau = max(0.015,
            // exp(a T - b d) x release), target T + 0.75 cc d. With d = T - sum / W the exponent
            // is k + slope x sum and the target goal - pull x sum. Both columns at once, one in
            // each lane.
            DoublePair const k = lnMultiplier - (rising ? c.aPlusB : c.aMinusB) * target;
            DoublePair const slope = rising ? c.slope : -c.slope;
            DoublePair const cc = rising ? c.c : c.cRelease;
            DoublePair const goal = target + cc * target;
            DoublePair const pull = cc * inverseW;
            // The column blend y = (1 - wj) y_i0 + wj y_i1 as the sum of the lanes.
            DoublePair const weights = DoublePair{1.0, 0.0} + DoublePair{-1.0, 1.0} * weight[i];

            // The entry nearest to the exponent with the sum one output older, and t for the
            // exponent with the newest output.
            DoublePair const nearest = DecayPaths::nearestEntry((k + slope * ch.olderKnown) + slope * ch.olderNewest);
            DoublePair const t = ((k - (nearest - expShift)) + slope * ch.split) + slope * ch.yIn;
            // y_q = target + (prev - target) x decay, weighted. The weights are never negative,
            // so the weighted target is max(0, weighted sum); it and the weighted distance are
            // ready before the decay is, and join it inside its polynomial.
            DoublePair const weightedPull = weights * pull;
            DoublePair weightedTarget = (weights * goal - weightedPull * ch.split) - weightedPull * ch.yIn;
            weightedTarget = _mm_max_pd(weightedTarget, _mm_setzero_pd()); // max(0, target)
            DoublePair const away = weights * ch.yPrev - weightedTarget;

            DoublePair const yq = ch.paths.step(t, nearest, k + slope * s, rising, away, weightedTarget);
            return yq + DoublePair{yq[1], yq[0]};
        };
        // Sample i of every channel's piece, each dropping its own old value from its sum.
        auto advance = [&](Chain & ch, unsigned i, double old) __attribute__((always_inline))
        {
            double const s = ch.split + ch.yIn[0];
            bool const rising = ch.b->pieceTarget[i] - s * inverseW >= 0.0; // d >= 0
            DoublePair const yi = rising ? step(ch, i, s, true) : step(ch, i, s, false);
            ch.olderKnown = ch.split - old;
            ch.olderNewest = ch.yIn + ch.yPrev;
            ch.split = s - old;
            ch.b->y[from + i] = yi[0];
            ch.yPrev = yi;
            ch.yIn = yi;
        };
        // The history's values leave the sum first, then this block's outputs.
        unsigned const fromHistory = from < W ? sequence::least(count, W - from) : 0u;
        for (unsigned i = 0; i < fromHistory; ++i)
        {
#pragma GCC unroll 2
            for (unsigned k = 0; k < K; ++k)
                advance(chains[k], i, blocks[k]->recent[from + i]);
        }
        for (unsigned i = fromHistory; i < count; ++i)
        {
#pragma GCC unroll 2
            for (unsigned k = 0; k < K; ++k)
                advance(chains[k], i, blocks[k]->y[from + i - W]);
        }
    }
    for (unsigned k = 0; k < K; ++k)
        sums[k] = chains[k].split + chains[k].yIn[0]; // the sum of the newest W outputs
}

template <unsigned K>
inline void smoothPlain(TNWGainSmoothing const* const* blocks, double* sums)
{
    smoothBody<K>(blocks, sums);
}

// Fusion is allowed for these functions alone (the build's -ffp-contract=off holds everywhere else).
template <unsigned K>
[[gnu::optimize("fp-contract=fast")]] inline void smoothFused(TNWGainSmoothing const* const* blocks, double* sums)
{
    smoothBody<K>(blocks, sums);
}

template <unsigned K>
inline void smoothChannels(TNWGainSmoothing const* const* blocks, double* sums)
{
    if constexpr (Class::fusedSmoothing)
        smoothFused<K>(blocks, sums);
    else
        smoothPlain<K>(blocks, sums);
}

inline double smoothGain(TNWGainSmoothing const& b)
{
    TNWGainSmoothing const* const blocks[1] = {&b};
    double sum = 0.0;
    smoothChannels<1>(blocks, &sum);
    return sum;
}

inline void smoothGainPair(TNWGainSmoothing const& a, TNWGainSmoothing const& b, double* sums)
{
    TNWGainSmoothing const* const blocks[2] = {&a, &b};
    smoothChannels<2>(blocks, sums);
}
} // namespace smoothing

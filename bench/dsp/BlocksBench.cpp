// Biquad filters and delay lines at n = 512 against the kernel and the copies underneath them:
// a settled TNWBiquad<double> against vTNW_vBiquadProcess called directly, the same filter during
// a coefficient crossfade, TNWDelay<float>::read of two channels against two plain copies, and
// the modulated read per sample.
#include "vector/vTNW.h"

#include "dsp/TNWBiquad.h"
#include "dsp/TNWDelay.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr unsigned n = 512;

TNWArray<double> input()
{
    TNWArray<double> x(n, true);
    for (unsigned i = 0; i < n; ++i)
        x[i] = ((i * 7919u) % 1000u) / 500.0 - 1.0;
    return x;
}

void KernelDirect(benchmark::State& state)
{
    // The coefficients of the filter the other cases run, laid out as the kernel wants them.
    std::vector<TNWBiquadSection> s(1);
    designBiquadCascade(s, 10, false, 48000.0, 1000.0, 0.0, 0.7, 1);
    TNWArray<double> c(6, true), st(2, true);
    double const a0 = s[0].a0;
    double const values[6] = {s[0].b0 / a0, s[0].b1 / a0, s[0].b2 / a0, 1.0, s[0].a1 / a0, s[0].a2 / a0};
    std::memcpy(c.data(), values, sizeof values);
    TNWArray<double> x = input();
    for (auto _ : state)
    {
        vTNW_vBiquadProcess(x.data(), n, c.data(), st.data(), 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BiquadSettled(benchmark::State& state)
{
    TNWBiquad<double> f(TNWAudioConfig{n, 48000.0, nullptr, 1}, 1, state.range(0) != 0);
    f.setFilter(10, false, 1000.0, 0.0, 0.7, 1);
    TNWArray<double> x = input();
    f.process(x.data(), n);
    for (auto _ : state)
    {
        f.process(x.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BiquadFading(benchmark::State& state)
{
    TNWBiquad<double> f(TNWAudioConfig{n, 48000.0, nullptr, 1}, 1, true);
    f.setFilter(10, false, 1000.0, 0.0, 0.7, 1);
    TNWArray<double> x = input();
    f.process(x.data(), n);
    bool high = false;
    for (auto _ : state)
    {
        // A new design whenever the last fade has ended, so every block runs two filters and the
        // crossfade (one block in 15 also starts a fade).
        if (!f.isFading())
        {
            high = !high;
            f.setFilter(10, false, high ? 2000.0 : 1000.0, 0.0, 0.7, 1);
        }
        f.process(x.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void DelayRead(benchmark::State& state)
{
    TNWDelay<float> d;
    d.prepare(2, n, 1000);
    TNWAudioBuffer<float> in(2, n), out(2, n);
    d.write(in, n);
    for (auto _ : state)
    {
        d.read(300, out, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void PlainCopies(benchmark::State& state)
{
    // The same two windows of the same line that DelayRead reads, copied with memcpy.
    TNWDelay<float> d;
    d.prepare(2, n, 1000);
    TNWAudioBuffer<float> in(2, n), out(2, n);
    d.write(in, n);
    float const* src0 = d.readStart(0) + d.readDistance() - 300;
    float const* src1 = d.readStart(1) + d.readDistance() - 300;
    // A length the compiler cannot see, as in the line's own reads: both go to the library memcpy.
    unsigned volatile length = n;
    for (auto _ : state)
    {
        std::memcpy(out.channel(0), src0, sizeof(float) * length);
        std::memcpy(out.channel(1), src1, sizeof(float) * length);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

template <typename T>
void DelayReadModulated(benchmark::State& state)
{
    TNWDelay<T> d;
    d.prepare(1, n, 1000);
    TNWArray<T> in(n, T(0.25));
    d.write(in, n);
    TNWArray<T> delays(n, true), out(n, true);
    for (unsigned i = 0; i < n; ++i)
        delays[i] = T(100) + T(37.5) * T(i % 16);
    for (auto _ : state)
    {
        d.readModulated(d.readStart(0), delays.data(), out.data(), n, T(d.readDistance()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
} // namespace

BENCHMARK(KernelDirect)->Name("vTNW_vBiquadProcess direct, 1 section");
BENCHMARK(BiquadSettled)->Arg(0)->Name("TNWBiquad<double> settled, 1 section");
BENCHMARK(BiquadSettled)->Arg(1)->Name("TNWBiquad<double> settled, interpolating, 1 section");
BENCHMARK(BiquadFading)->Name("TNWBiquad<double> during a fade, 1 section");
BENCHMARK(PlainCopies)->Name("two plain copies of 512 floats");
BENCHMARK(DelayRead)->Name("TNWDelay<float>::read, 2 x 512");
BENCHMARK_TEMPLATE(DelayReadModulated, float)->Name("TNWDelay<float>::readModulated, 512");
BENCHMARK_TEMPLATE(DelayReadModulated, double)->Name("TNWDelay<double>::readModulated, 512");

/*
 * Draws uniform doubles from one engine that single draws and fills share, so results depend on
 * call order; each double takes two raw outputs, even when a equals b.
 */
#include "dsp/TNWRandom.h"

#include <array>
#include <cmath>
#include <limits>

TNWRandom::TNWRandom()
{
    std::random_device device("/dev/urandom");
    std::array<std::uint32_t, 8> words;
    for (auto& w : words)
        w = device();
    std::seed_seq sequence(words.begin(), words.end());
    // std::mt19937's seeding from a sequence includes the guard against an all-zero state.
    engine.seed(sequence);
}

double TNWRandom::unitFromWords(std::uint32_t w1, std::uint32_t w2)
{
    // With w2 = 2^31 and w1 = 0 this gives 0.5.
    double const u = (static_cast<double>(w2) * 4294967296.0 + static_cast<double>(w1)) * 0x1p-64;
    if (u >= 1.0)
        return std::nextafter(1.0, 0.0);
    return u;
}

double TNWRandom::nextDouble(double a, double b)
{
    // Separate statements fix the draw order; as function arguments the two calls could run in
    // either order.
    std::uint32_t const w1 = next();
    std::uint32_t const w2 = next();
    return a + unitFromWords(w1, w2) * (b - a);
}

void TNWRandom::fill(double* out, unsigned n, double a, double b)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = nextDouble(a, b);
}

void TNWRandom::seed(std::uint32_t s) { engine.seed(s); }

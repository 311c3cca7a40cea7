// Random numbers for the DSP foundation: a 32-bit Mersenne Twister (MT19937, the same state,
// seeding and output as std::mt19937) behind a small polymorphic interface. Each new generator is
// seeded from the operating system's random source, so two instances give different sequences;
// `seed` makes a sequence repeatable.
//
// Threads: one thread at a time (the thread that builds the DSP object); no locking.
#pragma once

#include <cstdint>
#include <random>

class TNWRandomGeneric
{
public:
    virtual ~TNWRandomGeneric() = default;
    /// A uniformly distributed value in [a, b) (a itself when a == b).
    virtual double nextDouble(double a, double b) = 0;
    /// out[i] = nextDouble(a, b) for i < n, in order; n = 0 draws nothing.
    virtual void fill(double* out, unsigned n, double a, double b) = 0;
    /// Restarts the sequence from the standard MT19937 seeding of s.
    virtual void seed(std::uint32_t s) = 0;
};

class TNWRandom : public TNWRandomGeneric
{
public:
    /// Seeds from "/dev/urandom" (eight 32-bit words through std::seed_seq). A device that cannot
    /// be opened or read lets its std::system_error out.
    TNWRandom();

    /// a + u (b - a), u = (w2 2^32 + w1) 2^-64 from the next two raw outputs (the first is the low
    /// half); the same sequence as std::uniform_real_distribution<double>(a, b) on the engine.
    double nextDouble(double a, double b) override;
    void fill(double* out, unsigned n, double a, double b) override;
    void seed(std::uint32_t s) override;

    /// The engine's next raw 32-bit output (standard tempering).
    std::uint32_t next() { return static_cast<std::uint32_t>(engine()); }

    /// u in [0, 1) from two raw outputs, low half first. The largest draws would round the sum to
    /// 1.0 in double; they give the largest double below 1 instead, as std::generate_canonical does.
    static double unitFromWords(std::uint32_t w1, std::uint32_t w2);

private:
    std::mt19937 engine;
};

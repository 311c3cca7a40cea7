// halden_demo_signal: writes the main job's demonstration input, a few bars of drums and a bass
// line synthesised here (no sample file), as 32-bit float stereo WAV.
//
//   halden_demo_signal OUTPUT [SECONDS] [SAMPLE_RATE]
//
// The same arguments always give the same file: the noise comes from a fixed seed.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4)
    {
        std::fprintf(stderr, "usage: halden_demo_signal OUTPUT [SECONDS] [SAMPLE_RATE]\n");
        return 2;
    }
    double const seconds = argc > 2 ? std::atof(argv[2]) : 6.0;
    int const rate = argc > 3 ? std::atoi(argv[3]) : 48000;
    if (!(seconds > 0.0 && seconds <= 600.0) || rate < 8000 || rate > 768000)
    {
        std::fprintf(stderr, "halden_demo_signal: SECONDS must be in (0, 600], SAMPLE_RATE in [8000, 768000]\n");
        return 2;
    }
    auto const frames = std::size_t(seconds * rate);
    constexpr double twoPi = 2.0 * std::numbers::pi;
    double const beat = 0.5; // 120 beats per minute
    std::mt19937 noise(20260105u);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    double hatState = 0.0, kickPhase = 0.0, bassPhase = 0.0;
    // A minor pentatonic bass line, one note a beat (Hz).
    constexpr double bassNotes[] = {55.0, 65.41, 73.42, 55.0, 82.41, 73.42, 65.41, 49.0};

    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
    {
        double const t = double(i) / rate;
        auto const beatIndex = std::size_t(t / beat);
        double const inBeat = t - double(beatIndex) * beat;
        double const inEighth = std::fmod(t, beat / 2.0);

        // Kick on every beat: a sine falling from 140 to 45 Hz with a short decay.
        double const kickFreq = 45.0 + 95.0 * std::exp(-inBeat * 30.0);
        kickPhase += twoPi * kickFreq / rate;
        double const kick = std::sin(kickPhase) * std::exp(-inBeat * 9.0);

        // Snare on beats 2 and 4: noise and a 190 Hz body.
        double const n = white(noise);
        double snare = 0.0;
        if (beatIndex % 2 == 1)
            snare = (0.7 * n + 0.5 * std::sin(twoPi * 190.0 * inBeat)) * std::exp(-inBeat * 18.0);

        // Hi-hat on every eighth: high-passed noise with a fast decay.
        double const hp = n - hatState;
        hatState = n;
        double const hat = 0.35 * hp * std::exp(-inEighth * 60.0);

        // Bass: a soft square-ish tone, one note a beat, slightly behind the kick.
        double const bassFreq = bassNotes[beatIndex % std::size(bassNotes)];
        bassPhase += twoPi * bassFreq / rate;
        double const bassEnv = std::min(1.0, inBeat * 200.0) * std::exp(-inBeat * 2.5);
        double const bass = 0.45 * std::tanh(2.5 * std::sin(bassPhase)) * bassEnv;

        double const mid = 0.55 * kick + 0.35 * snare + bass;
        out[2 * i] = float(0.5 * (mid + 0.8 * hat));
        out[2 * i + 1] = float(0.5 * (mid + 1.2 * hat));
    }

    SF_INFO info{};
    info.channels = 2;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file || sf_writef_float(file, out.data(), sf_count_t(frames)) != sf_count_t(frames))
    {
        std::fprintf(stderr, "halden_demo_signal: cannot write %s\n", argv[1]);
        if (file)
            sf_close(file);
        return 1;
    }
    sf_close(file);
    return 0;
}

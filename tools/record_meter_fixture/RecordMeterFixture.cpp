// Records what the product DSP publishes to the five meters while it runs the fixture signal, for the
// sketch view's replay tests: 48 kHz, stereo main and sidechain, blocks of 512, HQ off, default
// parameters. The signal on main and sidechain: 0.5 s silence, 1 s of a 1 kHz sine at 0 dBFS (its
// peak samples exactly 1.0), 2 s at -18 dBFS, 0.5 s silence.
//
// Per block the file keeps all a level meter reads of an audio block (each channel's peak and the
// frame count), the gain reduction and the digital-reference pair; not the samples, so it stays
// small. A silent block's reference level is -infinity, written as null.
//
// Usage: record_meter_fixture <output.json> [commit]   (commit defaults to git rev-parse --short HEAD)
// Not run by CI: run it by hand when the DSP's metering changes, and commit the file.
#include "vector/vTNW_Platform.h"

#include "dsp/MeterMessaging.h"

#include "product/defs/MeterIds.h"

#include "tests/product/dsp/ProductDspFactory.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr unsigned blockSize = 512;

struct BlockRecord
{
    unsigned frames = 0;
    double input[2]{}, output[2]{}, sidechain[2]{};
    float gainReduction = 0.0f;
    float reference[2]{};
};

std::string gitCommit()
{
    std::string commit;
    if (FILE* pipe = popen("git rev-parse --short HEAD 2>/dev/null", "r"))
    {
        char line[64]{};
        if (fgets(line, sizeof line, pipe) != nullptr)
            commit = line;
        pclose(pipe);
    }
    while (!commit.empty() && (commit.back() == '\n' || commit.back() == '\r'))
        commit.pop_back();
    return commit.empty() ? "unknown" : commit;
}

tnwtest::Signal fixtureSignal()
{
    const auto samples = [](double seconds) { return std::size_t(seconds * rate); };
    tnwtest::Signal x;
    x.reserve(samples(4.0));
    x.insert(x.end(), samples(0.5), 0.0f);
    // 48 samples per period: sample 12 of each is sin(pi / 2), exactly 1.
    for (std::size_t i = 0; i < samples(1.0); ++i)
        x.push_back(float(std::sin(2.0 * M_PI * double(i % 48) / 48.0)));
    const double quiet = std::pow(10.0, -18.0 / 20.0);
    for (std::size_t i = 0; i < samples(2.0); ++i)
        x.push_back(float(quiet * std::sin(2.0 * M_PI * double(i % 48) / 48.0)));
    x.insert(x.end(), samples(0.5), 0.0f);
    return x;
}

std::string number(double v)
{
    if (!std::isfinite(v))
        return "null";
    std::ostringstream s;
    s << std::setprecision(7) << v;
    return s.str();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: record_meter_fixture <output.json> [commit]\n";
        return 2;
    }
    const std::string commit = argc > 2 ? argv[2] : gitCommit();

    auto render = tnwtest::makeProductDsp(rate, blockSize, 2, 2, 2, false);
    MeterMessaging& registry = *render->dsp().meterMessaging;
    BlockRecord current;
    std::vector<BlockRecord> records;

    using namespace SharedMeterTypes;
    auto peaks = [](const MeterData& d, double(&into)[2], unsigned& frames) {
        const auto& r = dynamic_cast<const TNWAudioBufferMeter<double>&>(d);
        frames = r.numSamples;
        for (unsigned c = 0; c < 2; ++c)
        {
            into[c] = 0.0;
            if (c < r.buffer->numChannels() && r.numSamples > 0)
                vTNW_maxMag(r.buffer->channel(c), &into[c], r.numSamples);
        }
    };
    registry.registerConsumer<TNWAudioBufferMeter<double>>(
        MeterId::Input, [&](const MeterData& d) { peaks(d, current.input, current.frames); }, 2u, blockSize);
    registry.registerConsumer<TNWAudioBufferMeter<double>>(
        MeterId::Output,
        [&](const MeterData& d) {
            unsigned n;
            peaks(d, current.output, n);
        },
        2u, blockSize);
    registry.registerConsumer<TNWAudioBufferMeter<double>>(
        MeterId::Sidechain,
        [&](const MeterData& d) {
            unsigned n;
            peaks(d, current.sidechain, n);
        },
        2u, blockSize);
    registry.registerConsumer<DataPoint<float>>(MeterId::GainReduction, [&](const MeterData& d) {
        current.gainReduction = dynamic_cast<const DataPoint<float>&>(d).value;
    });
    registry.registerConsumer<DataArray<float>>(
        MeterId::DigitalReference,
        [&](const MeterData& d) {
            const auto& r = dynamic_cast<const DataArray<float>&>(d);
            current.reference[0] = r.count > 0 ? r.values[0] : 0.0f;
            current.reference[1] = r.count > 1 ? r.values[1] : 0.0f;
        },
        2u);
    registry.open();

    const tnwtest::Signal x = fixtureSignal();
    const std::vector<tnwtest::Signal> main{x, x}, side{x, x};
    std::vector<tnwtest::Signal> out(2, tnwtest::Signal(x.size()));
    for (std::size_t offset = 0; offset + blockSize <= x.size(); offset += blockSize)
    {
        current = {};
        render->processBlock(main, &side, out, offset, blockSize);
        registry.dispatch(); // one record of each meter per block
        records.push_back(current);
    }

    std::ofstream file(argv[1]);
    file << "{\n  \"signal\": \"0.5 s silence, 1 s 1 kHz sine at 0 dBFS, 2 s at -18 dBFS, 0.5 s silence; "
            "main and sidechain\",\n"
         << "  \"sampleRate\": " << rate << ",\n  \"blockSize\": " << blockSize << ",\n  \"hq\": false,\n"
         << "  \"commit\": \"" << commit << "\",\n"
         << "  \"columns\": [\"frames\", \"input0\", \"input1\", \"output0\", \"output1\", \"sidechain0\", "
            "\"sidechain1\", \"gainReduction\", \"reference\", \"referenceFrames\"],\n"
         << "  \"blocks\": [\n";
    for (std::size_t b = 0; b < records.size(); ++b)
    {
        const BlockRecord& r = records[b];
        file << "    [" << r.frames << ", " << number(r.input[0]) << ", " << number(r.input[1]) << ", "
             << number(r.output[0]) << ", " << number(r.output[1]) << ", " << number(r.sidechain[0]) << ", "
             << number(r.sidechain[1]) << ", " << number(r.gainReduction) << ", " << number(r.reference[0]) << ", "
             << number(r.reference[1]) << "]" << (b + 1 < records.size() ? ",\n" : "\n");
    }
    file << "  ]\n}\n";
    std::cout << "wrote " << records.size() << " blocks to " << argv[1] << "\n";
    return file ? 0 : 1;
}

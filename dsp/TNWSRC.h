// TNWSRC: sample-rate conversion of blocks of multichannel float audio with a Kaiser-windowed FIR
// filter. Three kinds of ratio: none (a copy), a whole-number factor R up or down, and a
// fractional ratio L/M through a polyphase filter. Configured once (setup) for a maximum block,
// then converts block after block, keeping the input history in a circular buffer primed with
// zeros, so that a steady stream of n-sample blocks yields n R (up) or n / R (down) samples per
// block from the first block on. The DSP host runs three of them (main input up, sidechain up,
// main output down) with factors 2 or 4.
//
// Failures throw std::runtime_error with messages beginning "TNWSRC:" and leave the converter as
// it was.
//
// Threads: set up on the thread that prepares playback (allocates, designs); processSrc and reset
// are used by one thread at a time (the audio thread) and neither allocate nor lock.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCircularBuffer.h"
#include "dsp/TNWFFTConvolver.h"

#include <cstdint>
#include <memory>

class TNWSRC
{
public:
    TNWSRC() = default;
    TNWSRC(TNWSRC const&) = delete;
    TNWSRC& operator=(TNWSRC const&) = delete;

    /// Configures the converter once. Exactly one of sourceLength and destLength is given (the
    /// largest input or output block, in samples); the other is derived (getMaxSourceLength,
    /// getMaxDestLength).
    /// qualityType picks the filter (0: the host's converters), phaseType 0 linear, 1 minimum.
    /// Rates in Hz. When one rate is a whole multiple of the other as given (a host rate and F times
    /// it, also at a fractional host rate), that multiple is the factor; otherwise the rates are
    /// rounded down to whole hertz and their ratio decides. Returns 0, or 1 (and stays
    /// unconfigured) when both or neither lengths are given. Throws on a second setup
    /// ("TNWSRC: can't call setup twice")
    /// and on a rate below 8000 Hz or not finite ("TNWSRC: source Sr is out of bounds",
    /// "TNWSRC: dest Sr is out of bounds").
    std::uint16_t setup(unsigned* sourceLength, unsigned* destLength, unsigned channels, int qualityType, int phaseType,
                        double sourceRate, double destRate);

    /// Whole-number up-conversion by branches at every block length: only the filter's products
    /// with the input samples are formed (vTNW_vUpsample), about a third of the FFT convolution's
    /// time at R = 4 in blocks of 512, the outputs the same within float rounding (a different
    /// order of sums). Otherwise long blocks take the FFT convolution and short ones the branches
    /// through vTNW_vConv. Set before setup; the DSP host sets it for its sidechain converter.
    void setUpConversionByBranches(bool byBranches) { mUpByBranches = byBranches; }

    /// Converts n input samples per channel of source into dest and writes the number of output
    /// samples into *destLength. The silence shortcut applies when honourSilence is true and
    /// reset has enabled it (the DSP host's sidechain converter); the other converters ignore it.
    /// Returns 0; throws (changing nothing) before a successful setup, when n exceeds the maximum
    /// input block, or when the block does not fit (messages in the class comment's sense).
    int processSrc(TNWAudioBuffer<float> const& source, unsigned n, TNWAudioBuffer<float>& dest, unsigned* destLength,
                   bool honourSilence = false);

    /// Back to the primed state (history of mTapSpan zeros, counters 0). With enableSilenceShortcut
    /// the shortcut is switched on and the primed zeros already count as silence.
    void reset(bool enableSilenceShortcut);

    /// Latency in output samples (0 unconfigured, for equal rates and for minimum phase).
    double getLatency() const;

    // Read-only views for the owner and for checks.
    bool isSetUp() const { return mSetupSuccess; }
    int getMode() const { return mMode; }
    double getFactor() const { return mFactor; }
    bool isFractional() const { return mIsFractional; }
    unsigned getUpFactor() const { return mUpFactor; }
    unsigned getDownFactor() const { return mDownFactor; }
    unsigned getNumTaps() const { return mNumTaps; }
    unsigned getTapSpan() const { return mTapSpan; }
    double getAttenuation() const { return mAttenuation; }
    double getCutoff() const { return mCutoff; }
    double getBeta() const { return mBeta; }
    TNWArray<float> const& getTaps() const { return mTaps; }
    unsigned getMaxSourceLength() const { return mMaxSourceLength; }
    unsigned getMaxDestLength() const { return mMaxDestLength; }
    bool isOutputSilent() const { return mOutputSilent; }

private:
    void setFilterSpec(int qualityType);
    void designFilter();
    void makeMinimumPhase(double* taps, unsigned numTaps);
    void setLengths(unsigned* sourceLength, unsigned* destLength);
    /// Updates the silence count after n samples were stored; true when the output may be zeros.
    bool checkSilence(unsigned n, bool honourSilence);
    void processFractional(unsigned n, TNWAudioBuffer<float>& dest, unsigned* destLength);
    void processUp(unsigned n, TNWAudioBuffer<float>& dest, unsigned* destLength, bool honourSilence);
    /// nOut outputs of whole-number up-conversion from the source samples at x, branch by branch.
    void convolveUpDirectly(float const* x, float* out, unsigned nOut);
    void processDown(unsigned n, TNWAudioBuffer<float>& dest, unsigned* destLength, bool honourSilence);
    void writeZeros(TNWAudioBuffer<float>& dest, unsigned n) const;

    bool mSetupSuccess = false;
    unsigned mChannels = 0;
    double mSourceRate = 0;
    double mDestRate = 0;
    int mMode = 0; // 0 none, 1 up, 2 down
    double mFactor = 0;
    bool mIsFractional = false;
    unsigned mUpFactor = 0;
    unsigned mDownFactor = 0;

    double mAttenuation = 0;
    double mCutoff = 0;
    double mBeta = 0;
    int mPhaseType = 0;
    unsigned mNumTaps = 0;
    TNWArray<float> mTaps; // reverse time order

    unsigned mTapSpan = 0;
    unsigned mMaxSourceLength = 0;
    unsigned mMaxDestLength = 0;
    unsigned mDestCapacity = 0;
    std::unique_ptr<TNWCircularBuffer<float>> mSourceCirc;
    TNWAudioBuffer<float> mInputStage;
    TNWAudioBuffer<float> mOutputStage;
    TNWArray<float> mPhaseTaps;     // fractional and up: the polyphase branches, one after the other
    TNWArray<unsigned> mPhaseStart; // fractional and up: where each branch starts in mPhaseTaps
    std::uint32_t mInputCount = 0;
    std::uint32_t mOutputCount = 0;

    bool mDetectSilence = false;
    bool mOutputSilent = false;
    unsigned mSilentCount = 0;

    bool mUpByBranches = false;
    std::unique_ptr<TNWFFTConvolver> mConvolver;
    TNWArray<float> mZeroStuffed;
};

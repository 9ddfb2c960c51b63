#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/OnePoleLowpass.h"
#include "dsp/PeakingBiquad.h"
#include "dsp/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace velunor
{
// A 16-line feedback delay network: a mono pre-delayed input feeds lines whose lengths wander
// under two slow oscillators each; every line is damped, scaled by a decay gain and mixed back
// through a Householder reflection. Eight early taps are spread across the stereo field. The
// processor runs one in place on its blocks; the shimmer engine drives a second one per sample.
class ReverbTank
{
public:
    static constexpr int numLines = 16;
    static constexpr int numEarlyTaps = 8;

    ReverbSettings settings;

    void prepare (double newSampleRate);
    void updateCoefficients();
    void setParameters (const ReverbSettings& newSettings);
    void reset();

    // Wet signal only, whatever settings.enabled says.
    void tick (float inL, float inR, float& outL, float& outR);
    void processSample (float inL, float inR, float scale, float preDelay, float depthA, float depthB,
                        float& outL, float& outR);

    // The line lengths, decay gains and early-tap delays for a size scale and the current decay time.
    void updateLineValues (float scale);

    // The most samples processChunk takes at once.
    static constexpr int maxChunk = 32;

    // Up to chunkLimit samples with the line values already current: the work of processSample
    // and of process, compiled once for each vector path (VectorPath.h). The pre-delay and the
    // early taps feed forward, so they run over the whole chunk, the taps as vector loops along
    // it. The lines are never shorter than a chunk, so the chunk's reads of them come before
    // its writes and do not wait on one another.
    // With wide set (only from the AVX2 versions) the lines' reads are gathered in vectors.
    void processChunk (const float* inL, const float* inR, float* outL, float* outR, int numSamples, float preDelay,
                       float depthA, float depthB, bool wide);

    // The lines' part of a chunk, for the pre-delayed input: their left and right sums.
    void processLines (const float* pre, int numSamples, float depthA, float depthB, float* left, float* right,
                       bool wide);

    // The longest chunk for these depths.
    int chunkLimit (float depthA, float depthB) const noexcept;

    // Equal-power mix of dry and wet on channel 0 (and 1 when there is one). While disabled it
    // returns at once, so the tank stays frozen and its tail resumes when enabled again.
    void process (juce::AudioBuffer<float>& buffer);

    // process's sample loop; right is null for a mono buffer.
    void mixBlock (float* left, float* right, int numSamples, float dryGain, float wetGain, bool wide);

    // Derived values and state, public like the fields of the primitives they are made of.
    double sampleRate = 44100.0;
    float sizeScale = 1.0f;
    float preDelaySamples = 0.0f;
    float modDepthA = 0.0f;
    float modDepthB = 0.0f;

    // The lines' rings in one allocation, interleaved: slot s of line i is lineSamples[s x
    // numLines + i], so that a sample's sixteen writes are one contiguous store. They share one
    // write index, and the ring's length is a power of two, so that a read wraps with a mask.
    // Reads are clamped as they would be in a FractionalDelayLine of lineCapacity samples.
    std::vector<float> lineSamples;
    int lineCapacity = 0;
    int lineMask = 0;
    int lineWriteIndex = 0;

    // All lines share one damping cutoff: one filter's coefficients, and each line's state.
    OnePoleLowpass damping;
    std::array<float, numLines> dampingState {};

    std::array<double, numLines> phaseA {};
    std::array<float, numLines> delayMs {};
    std::array<float, numLines> rateA {};
    std::array<double, numLines> phaseB {};
    std::array<float, numLines> rateB {};
    std::array<double, numLines> incrementA {}; // rateA / sampleRate, cycles per sample
    std::array<double, numLines> incrementB {};

    // The oscillators' sines, each a Taylor series about an angle where it was last evaluated in
    // full: anchorAngle[i], and taylor[k][i] its kth coefficient, sin or cos there over k!. The
    // anchors move on every anchorInterval samples, before the angle strays far enough for the
    // series' sixth term to matter in double precision.
    struct OscillatorSines
    {
        std::array<double, numLines> anchorAngle {};
        std::array<std::array<double, numLines>, 6> taylor {};
    };

    OscillatorSines sinesA, sinesB;
    int anchorInterval = 1;
    int samplesToAnchor = 0;

    // The length each line had on the last sample, modulation included.
    std::array<float, numLines> lineDelays {};

    // What updateLineValues last computed, and for which scale and decay time. The early taps
    // stay put between calls, so their reads are split into whole samples back and a fraction.
    std::array<float, numLines> nominalDelay {};
    std::array<float, numLines> decayGain {};
    float shortestNominalDelay = 0.0f;
    std::array<float, numEarlyTaps> earlyDelay {};
    std::array<int, numEarlyTaps> earlyBack {};
    std::array<float, numEarlyTaps> earlyFraction {};

    // How many samples a chunk may hold: a tap must not read a slot that a later sample of the
    // same chunk writes, since the chunk writes the early ring before any tap reads it.
    int earlyChunkLimit = 1;
    float lineValuesScale = 0.0f;
    float lineValuesDecaySeconds = 0.0f;

    FractionalDelayLine preDelayLine;

    // The early taps' ring of earlySize samples, stored twice over (every write goes to slot w
    // and w + earlySize), so that a tap's reads along a chunk run on without wrapping. Its reads
    // are clamped as a FractionalDelayLine of earlySize samples clamps them.
    std::vector<float> earlySamples;
    int earlySize = 0;
    int earlyWriteIndex = 0;
    std::array<float, numEarlyTaps> erTapMs {};
    std::array<float, numEarlyTaps> erGain {};
    std::array<float, numEarlyTaps> erCos {};
    std::array<float, numEarlyTaps> erSin {};

    PeakingBiquad eqL, eqR;

private:
    void anchorSines();
};
} // namespace velunor

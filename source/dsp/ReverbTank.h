#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/OnePoleLowpass.h"
#include "dsp/PeakingBiquad.h"
#include "dsp/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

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

    // processSample's work, compiled once for each vector path (VectorPath.h).
    void processSampleBody (float inL, float inR, float scale, float preDelay, float depthA, float depthB,
                            float& outL, float& outR);

    // Equal-power mix of dry and wet on channel 0 (and 1 when there is one). While disabled it
    // returns at once, so the tank stays frozen and its tail resumes when enabled again.
    void process (juce::AudioBuffer<float>& buffer);

    // Derived values and state, public like the fields of the primitives they are made of.
    double sampleRate = 44100.0;
    float sizeScale = 1.0f;
    float preDelaySamples = 0.0f;
    float modDepthA = 0.0f;
    float modDepthB = 0.0f;

    std::array<FractionalDelayLine, numLines> lines;
    std::array<OnePoleLowpass, numLines> dampingFilters;
    std::array<double, numLines> phaseA {};
    std::array<float, numLines> delayMs {};
    std::array<float, numLines> rateA {};
    std::array<double, numLines> phaseB {};
    std::array<float, numLines> rateB {};
    std::array<double, numLines> incrementA {}; // rateA / sampleRate, cycles per sample
    std::array<double, numLines> incrementB {};

    // What updateLineValues last computed, and for which scale and decay time.
    std::array<float, numLines> nominalDelay {};
    std::array<float, numLines> decayGain {};
    std::array<float, numEarlyTaps> earlyDelay {};
    float lineValuesScale = 0.0f;
    float lineValuesDecaySeconds = 0.0f;

    FractionalDelayLine preDelayLine;
    FractionalDelayLine earlyLine;
    std::array<float, numEarlyTaps> erTapMs {};
    std::array<float, numEarlyTaps> erGain {};
    std::array<float, numEarlyTaps> erCos {};
    std::array<float, numEarlyTaps> erSin {};

    PeakingBiquad eqL, eqR;
};
} // namespace velunor

#pragma once

#include "dsp/FastMath.h"
#include "dsp/StageSettings.h"
#include "dsp/TankChannel.h"
#include "dsp/VectorTypes.h"

#include <algorithm>
#include <array>

namespace velunor
{
// The shimmer loop's small reverb: two independent channels whose slightly different line
// lengths and opposite oscillator phases decorrelate the sides. enabled and mix are not used.
class StereoTank
{
public:
    ReverbSettings settings { false, 0.5f, 3.5f, 0.45f, 15.0f, 0.3f, 0.4f };

    void prepare (double newSampleRate);
    void updateCoefficients();
    void setParameters (const ReverbSettings& newSettings);
    void reset();
    VELUNOR_ALWAYS_INLINE void processSample (float inL, float inR, float& outL, float& outR)
    {
        outL = channelA.processSample (*this, inL, preDelaySamples);
        outR = channelB.processSample (*this, inR, preDelaySamples);
    }

    // processSample split in two, for a run of samples whose outputs are needed before their
    // inputs are known: the outputs of the run first, `unwritten` counting the samples of the run
    // before this one, then the inputs in order. A run may be at most runLimit() samples long.
    VELUNOR_ALWAYS_INLINE void processAhead (int unwritten, float& outL, float& outR)
    {
        outL = channelA.processAhead (*this, unwritten, preDelaySamples);
        outR = channelB.processAhead (*this, unwritten, preDelaySamples);
    }

    VELUNOR_ALWAYS_INLINE void writeInput (float inL, float inR) noexcept
    {
        channelA.writeInput (inL);
        channelB.writeInput (inR);
    }

    // The longest run whose pre-delay reads all fall before its first input: one at least.
    int runLimit() const noexcept { return std::max (1, (int) preDelaySamples - 1); }

    double sampleRate = 44100.0;
    TankChannel channelA, channelB;
    std::array<float, 3> baseDelayMs { 87.5f, 66.7f, 50.0f };
    float sizeScale = 1.0f;
    float preDelaySamples = 0.0f;
    std::array<float, 3> decayGains {};
    float crossFeed = 0.0f;
    float lfoDepth = 0.0f;
    float dampCutoff = 12000.0f;
};

// The channel step, here where the tank's values it reads are known.
VELUNOR_ALWAYS_INLINE float TankChannel::processSample (const StereoTank& tank, float input, float preDelaySamples)
{
    // Written first, so reading one further back gives exactly the pre-delay.
    preDelayLine.write (input);
    return processDelayed (tank, preDelayLine.read (preDelaySamples + 1.0f));
}

VELUNOR_ALWAYS_INLINE float TankChannel::processAhead (const StereoTank& tank, int unwritten, float preDelaySamples)
{
    // The read processSample would make once this input and those before it were written.
    int older, newer;
    float fraction;
    FractionalDelayLine::locate (preDelaySamples + 1.0f, preDelayLine.size,
                                 (preDelayLine.writeIndex + unwritten + 1) % preDelayLine.size, older, newer, fraction);
    return processDelayed (tank, preDelayLine.interpolate (older, newer, fraction));
}

VELUNOR_ALWAYS_INLINE float TankChannel::processDelayed (const StereoTank& tank, float pre)
{
    constexpr double twoPi = 6.283185307179586;
    const auto rate = (float) tank.sampleRate;

    const auto d0 = (tank.sizeScale * tank.baseDelayMs[0] + offsetMs[0]) * 0.001f * rate;
    const auto d2 = (tank.sizeScale * tank.baseDelayMs[2] + offsetMs[2]) * 0.001f * rate;
    const auto lfoIncrement = 1.8849555921538759 / tank.sampleRate;
    const auto d1 = std::max ((float) lfo.next (lfoPhase, lfoIncrement) * tank.lfoDepth
                                  + (tank.sizeScale * tank.baseDelayMs[1] + offsetMs[1]) * 0.001f * rate,
                              1.0f);

    lfoPhase += lfoIncrement;

    if (lfoPhase > twoPi)
        lfoPhase -= twoPi;

    const auto r0 = lines[0].read (d0);
    const auto r1 = lines[1].read (d1);
    const auto r2 = lines[2].read (d2);

    const auto half = 0.5f * pre;
    const auto cross = tank.crossFeed * (r0 + r1 + r2);

    // The last line hears no input, only its own feedback and the cross-feed.
    const float fed[3] = { fastTanh (tank.decayGains[0] * r0 + half + cross),
                           fastTanh (tank.decayGains[1] * r1 + half + cross),
                           fastTanh (tank.decayGains[2] * r2 + cross) };

    // All three were read above, so each delay is exactly its length.
    for (size_t j = 0; j < 3; ++j)
        lines[j].write (dcBlockers[j].processSample (dampers[j].processSample (fed[j])));

    return 0.5f * r0 + 0.5f * r1 + r2;
}
} // namespace velunor

#pragma once

#include "dsp/StageSettings.h"
#include "dsp/TankChannel.h"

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
    void processSample (float inL, float inR, float& outL, float& outR);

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
} // namespace velunor

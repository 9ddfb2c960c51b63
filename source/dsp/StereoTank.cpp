#include "dsp/StereoTank.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velunor
{
void StereoTank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    channelA.prepare (sampleRate);
    channelB.prepare (sampleRate);

    // The right side's lines differ a little from the left's, so the two never ring alike.
    channelA.offsetMs = { 0.0f, 0.0f, 0.0f };
    channelB.offsetMs = { 1.3f, -0.9f, 0.7f };

    updateCoefficients();
    reset();
}

void StereoTank::updateCoefficients()
{
    sizeScale = settings.size * 1.3499999f + 0.55f;
    preDelaySamples = (float) ((double) settings.preDelayMs * 0.001 * sampleRate);

    // 60 dB over the decay time for each nominal length; the channel offsets are left out.
    const auto decay = std::max (settings.decaySeconds, 0.05f);

    for (size_t j = 0; j < decayGains.size(); ++j)
        decayGains[j] = juce::jlimit (0.0f, 0.98f, std::pow (10.0f, baseDelayMs[j] * sizeScale * 0.001f * -3.0f / decay));

    // The longer the decay, the weaker the coupling: none once a line's own gain reaches 0.92.
    const auto largest = std::max ({ decayGains[0], decayGains[1], decayGains[2] });
    const auto mean = (decayGains[0] + decayGains[1] + decayGains[2]) / 3.0f;
    crossFeed = std::min (std::max (0.0f, (0.92f - largest) / 3.0f), mean * 2.0f / 3.0f);

    dampCutoff = 13500.0f - 11000.0f * settings.damping;
    lfoDepth = settings.modulation * 0.0016f * (float) sampleRate;

    for (auto* channel : { &channelA, &channelB })
        for (auto& damper : channel->dampers)
            damper.setCutoff (dampCutoff);
}

void StereoTank::setParameters (const ReverbSettings& newSettings)
{
    settings = newSettings;
    updateCoefficients();
}

void StereoTank::reset()
{
    channelA.clear();
    channelB.clear();

    // Opposite phases, so the middle lines of the two sides sweep against each other.
    channelA.lfoPhase = 0.0;
    channelB.lfoPhase = juce::MathConstants<double>::pi;
}

} // namespace velunor

#include "dsp/ReverbTank.h"

namespace velunor
{
void ReverbTank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    updateCoefficients();
    reset();
}

void ReverbTank::updateCoefficients()
{
}

void ReverbTank::setParameters (const ReverbSettings& newSettings)
{
    settings = newSettings;
    updateCoefficients();
}

void ReverbTank::reset()
{
}

void ReverbTank::process (juce::AudioBuffer<float>&)
{
}
} // namespace velunor

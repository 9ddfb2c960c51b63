#pragma once

#include "dsp/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor
{
class ReverbTank
{
public:
    ReverbSettings settings;

    void prepare (double newSampleRate);
    void updateCoefficients();
    void setParameters (const ReverbSettings& newSettings);
    void reset();
    void process (juce::AudioBuffer<float>& buffer);

private:
    double sampleRate = 44100.0;
};
} // namespace velunor

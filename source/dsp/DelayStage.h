#pragma once

#include "dsp/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor
{
class DelayStage
{
public:
    DelaySettings settings;

    void prepare (double newSampleRate);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, double bpm);

private:
    double sampleRate = 44100.0;
};
} // namespace velunor

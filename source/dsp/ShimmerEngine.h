#pragma once

#include "dsp/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor
{
class ShimmerEngine
{
public:
    ShimmerSettings settings;

    void prepare (double newSampleRate);
    void reset();

    // Reads the input and writes the wet signal into the output (cleared while disabled).
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output);

    int latencySamples = 0;

private:
    double sampleRate = 44100.0;
};
} // namespace velunor

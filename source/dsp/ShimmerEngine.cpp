#include "dsp/ShimmerEngine.h"

namespace velunor
{
void ShimmerEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    latencySamples = 0;
    reset();
}

void ShimmerEngine::reset()
{
}

void ShimmerEngine::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    const auto numSamples = input.getNumSamples();
    const auto numChannels = juce::jmin (input.getNumChannels() >= 2 ? 2 : 1, output.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
        output.clear (ch, 0, numSamples);
}
} // namespace velunor

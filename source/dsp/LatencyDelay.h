#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor
{
// A whole-sample delay of a block of channels, for a path that has to come out as late as the
// processed sound. It moves whole blocks through its ring, where juce::dsp::DelayLine steps and
// wraps sample by sample: this path runs in every block, needed or not.
class LatencyDelay
{
public:
    // Blocks may be up to maximumBlockSize samples long.
    void prepare (int numChannels, int maximumBlockSize, int delaySamples);
    void reset() noexcept;

    // Each channel of the output becomes that channel of the input, delaySamples late. The two
    // may be the same buffer.
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) noexcept;

private:
    juce::AudioBuffer<float> ring;
    int delay = 0, writeIndex = 0;
};
} // namespace velunor

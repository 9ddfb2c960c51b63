#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor::bench
{
// A second of stereo white noise at half of full scale, the same in every benchmark.
inline juce::AudioBuffer<float> noiseSecond (double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, (int) sampleRate);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}
} // namespace velunor::bench

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor
{
// A mono ring of samples with linearly interpolated reads. A read of delay 1 returns the most
// recent write, so an owner that reads before it writes hears its input exactly delaySamples late.
class FractionalDelayLine
{
public:
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;

    // Sizes the ring for maxSeconds plus four spare samples and zeroes it; storage that is already
    // large enough is reused.
    void prepare (double newSampleRate, float maxSeconds);

    // Negative delays read the oldest slot; delays beyond the ring read size - 2 samples back.
    float read (float delaySamples) const noexcept;
    void write (float sample) noexcept;
    void clear() noexcept;
};
} // namespace velunor

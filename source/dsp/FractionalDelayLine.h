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
    float read (float delaySamples) const noexcept
    {
        int older, newer;
        float fraction;
        locate (delaySamples, buffer.getNumSamples(), writeIndex, older, newer, fraction);
        return interpolate (older, newer, fraction);
    }

    // Where a read of delaySamples falls in a ring of `size` samples whose next write goes to
    // writeIndex: between slot `older` and the next newer slot, `fraction` of the way towards
    // it. Branch-free, so that the reads of many lines or taps can be located in one vector loop.
    static void locate (float delaySamples, int size, int writeIndex, int& older, int& newer, float& fraction) noexcept
    {
        // Written as "not above 0" so that a NaN delay reads the oldest slot instead of indexing nowhere.
        const auto d = delaySamples > 0.0f ? std::min (delaySamples, (float) (size - 2)) : 0.0f;

        // The read sits between the sample `back` writes ago and the next newer one. back - d is
        // exact in float for every d >= 1 and correctly rounded below, so this gives the same
        // fraction as interpolating at writeIndex - d in double, without a division or a modulo.
        const auto whole = (int) d;
        const auto back = whole + (d > (float) whole ? 1 : 0);
        fraction = (float) back - d;

        older = writeIndex - back;
        older += older < 0 ? size : 0;
        newer = older + 1 < size ? older + 1 : 0;
    }

    float interpolate (int older, int newer, float fraction) const noexcept
    {
        const auto* samples = buffer.getReadPointer (0);
        return samples[older] + fraction * (samples[newer] - samples[older]);
    }

    void write (float sample) noexcept
    {
        buffer.getWritePointer (0)[writeIndex] = sample;

        if (++writeIndex >= buffer.getNumSamples())
            writeIndex = 0;
    }

    void clear() noexcept;
};
} // namespace velunor

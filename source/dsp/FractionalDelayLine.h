#pragma once

#include "dsp/VectorTypes.h"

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

    // The ring's storage and length as prepare left them, so that a read or write in a sample
    // loop costs no look-up through the buffer. A copy points at its own storage.
    float* samples = nullptr;
    int size = 0;

    FractionalDelayLine() = default;
    FractionalDelayLine (const FractionalDelayLine& other);
    FractionalDelayLine& operator= (const FractionalDelayLine& other);

    // Sizes the ring for maxSeconds plus four spare samples and zeroes it; storage that is already
    // large enough is reused.
    void prepare (double newSampleRate, float maxSeconds);

    // Negative delays read the oldest slot; delays beyond the ring read size - 2 samples back.
    float read (float delaySamples) const noexcept
    {
        jassert (size > 0);
        int older, newer;
        float fraction;
        locate (delaySamples, size, writeIndex, older, newer, fraction);
        return interpolate (older, newer, fraction);
    }

    // Where a read of delaySamples falls in a ring of `size` samples whose next write goes to
    // writeIndex: between slot `older` and the next newer slot, `fraction` of the way towards
    // it. Branch-free, so that the reads of many lines or taps can be located in one vector loop.
    static void locate (float delaySamples, int size, int writeIndex, int& older, int& newer, float& fraction) noexcept
    {
        int back;
        split (delaySamples, size, back, fraction);
        older = writeIndex - back;
        older += older < 0 ? size : 0;
        newer = older + 1 < size ? older + 1 : 0;
    }

    // locate()'s work that does not depend on where the ring's next write goes: the read
    // sits between the sample `back` writes ago and the next newer one, `fraction` of the way
    // towards it. An owner whose delay stays put for a while splits it once.
    static void split (float delaySamples, int size, int& back, float& fraction) noexcept
    {
        // Written as "not above 0" so that a NaN delay reads the oldest slot instead of indexing nowhere.
        const auto d = delaySamples > 0.0f ? std::min (delaySamples, (float) (size - 2)) : 0.0f;

        // back - d is exact in float for every d >= 1 and correctly rounded below, so this gives
        // the same fraction as interpolating at writeIndex - d in double, without a division or
        // a modulo.
        const auto whole = (int) d;
        back = whole + (d > (float) whole ? 1 : 0);
        fraction = (float) back - d;
    }

    // locate() for four reads at once, with one write index for all of them or one each.
    template <typename WriteIndex>
    static void locate (Floats4 delaySamples, int size, WriteIndex writeIndex, Ints4& older, Ints4& newer,
                        Floats4& fraction) noexcept
    {
        const Floats4 zero {};
        const auto limit = zero + (float) (size - 2);
        const auto d = delaySamples > zero ? (limit < delaySamples ? limit : delaySamples) : zero;

        const auto whole = toInts (d);
        const auto back = whole - (d > toFloats (whole)); // a comparison gives -1 where it holds
        fraction = toFloats (back) - d;

        older = writeIndex - back;
        older += (older < 0) & size;
        const auto next = older + 1;
        newer = (next < size) & next;
    }

    float interpolate (int older, int newer, float fraction) const noexcept
    {
        return samples[older] + fraction * (samples[newer] - samples[older]);
    }

    // read() for four delays at once, counted back from fromWriteIndex: the line's own write
    // index, or one for each read, where the line will be after as many more writes (wrapped
    // as write() wraps it) when none of those writes reaches the reads' slots.
    template <typename WriteIndex>
    VELUNOR_ALWAYS_INLINE Floats4 read (Floats4 delaySamples, WriteIndex fromWriteIndex) const noexcept
    {
        Ints4 older, newer;
        Floats4 fraction;
        locate (delaySamples, size, fromWriteIndex, older, newer, fraction);
        const Floats4 o { samples[older[0]], samples[older[1]], samples[older[2]], samples[older[3]] };
        const Floats4 n { samples[newer[0]], samples[newer[1]], samples[newer[2]], samples[newer[3]] };
        return o + fraction * (n - o);
    }

    void write (float sample) noexcept
    {
        samples[writeIndex] = sample;
        writeIndex = writeIndex + 1 < size ? writeIndex + 1 : 0;
    }

    // write() for each of count samples in turn, count no more than the ring holds.
    void write (const float* block, int count) noexcept
    {
        jassert (count <= size);
        const auto first = std::min (count, size - writeIndex);
        std::copy (block, block + first, samples + writeIndex);
        std::copy (block + first, block + count, samples);
        writeIndex = first < count ? count - first : (writeIndex + count < size ? writeIndex + count : 0);
    }

    void clear() noexcept;

private:
    void pointAtBuffer() noexcept;
};
} // namespace velunor

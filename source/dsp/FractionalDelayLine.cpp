#include "dsp/FractionalDelayLine.h"

#include <cmath>

namespace velunor
{
void FractionalDelayLine::prepare (double newSampleRate, float maxSeconds)
{
    sampleRate = newSampleRate;
    const auto size = (int) std::ceil ((double) maxSeconds * newSampleRate) + 4;
    buffer.setSize (1, size, false, false, true);
    clear();
}

float FractionalDelayLine::read (float delaySamples) const noexcept
{
    const auto size = buffer.getNumSamples();
    jassert (size > 0);

    // Written as "not above 0" so that a NaN delay reads the oldest slot instead of indexing nowhere.
    const auto d = delaySamples > 0.0f ? std::min (delaySamples, (float) (size - 2)) : 0.0f;

    auto position = (double) writeIndex - (double) d;

    while (position < 0.0)
        position += size;

    const auto i0 = (int) position % size;
    const auto i1 = (i0 + 1) % size;
    const auto frac = (float) (position - std::floor (position));
    const auto* samples = buffer.getReadPointer (0);

    return samples[i0] + frac * (samples[i1] - samples[i0]);
}

void FractionalDelayLine::write (float sample) noexcept
{
    buffer.getWritePointer (0)[writeIndex] = sample;

    if (++writeIndex >= buffer.getNumSamples())
        writeIndex = 0;
}

void FractionalDelayLine::clear() noexcept
{
    // Zeroed outright rather than through AudioBuffer::clear, whose "already clear" flag is only
    // as good as every writer's use of the buffer's accessors.
    if (buffer.getNumChannels() > 0)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (0), buffer.getNumSamples());

    writeIndex = 0;
}
} // namespace velunor

#include "dsp/LatencyDelay.h"

#include <algorithm>

namespace velunor
{
namespace
{
    // Copies n samples into or out of a ring of the given size, from position start on.
    void copyIntoRing (float* ring, int size, int start, const float* from, int n) noexcept
    {
        const auto first = std::min (n, size - start);
        std::copy (from, from + first, ring + start);
        std::copy (from + first, from + n, ring);
    }

    void copyOutOfRing (const float* ring, int size, int start, float* to, int n) noexcept
    {
        const auto first = std::min (n, size - start);
        std::copy (ring + start, ring + start + first, to);
        std::copy (ring, ring + (n - first), to + first);
    }
} // namespace

void LatencyDelay::prepare (int numChannels, int maximumBlockSize, int delaySamples)
{
    delay = std::max (0, delaySamples);
    // A block is written before it is read, so the ring holds the delay and one whole block.
    ring.setSize (std::max (1, numChannels), delay + std::max (1, maximumBlockSize));
    reset();
}

void LatencyDelay::reset() noexcept
{
    ring.clear();
    writeIndex = 0;
}

void LatencyDelay::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) noexcept
{
    const auto size = ring.getNumSamples();
    const auto n = std::min (input.getNumSamples(), output.getNumSamples());
    jassert (n <= size - delay);
    const auto readIndex = (writeIndex - delay + size) % size;

    for (int ch = 0; ch < std::min ({ input.getNumChannels(), output.getNumChannels(), ring.getNumChannels() }); ++ch)
    {
        copyIntoRing (ring.getWritePointer (ch), size, writeIndex, input.getReadPointer (ch), n);
        copyOutOfRing (ring.getReadPointer (ch), size, readIndex, output.getWritePointer (ch), n);
    }

    writeIndex = (writeIndex + n) % size;
}
} // namespace velunor

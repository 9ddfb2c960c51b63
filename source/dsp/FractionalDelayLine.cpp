#include "dsp/FractionalDelayLine.h"

#include <cmath>

namespace velunor
{
FractionalDelayLine::FractionalDelayLine (const FractionalDelayLine& other)
    : sampleRate (other.sampleRate), buffer (other.buffer), writeIndex (other.writeIndex)
{
    pointAtBuffer();
}

FractionalDelayLine& FractionalDelayLine::operator= (const FractionalDelayLine& other)
{
    if (this != &other)
    {
        sampleRate = other.sampleRate;
        buffer = other.buffer;
        writeIndex = other.writeIndex;
        pointAtBuffer();
    }

    return *this;
}

void FractionalDelayLine::prepare (double newSampleRate, float maxSeconds)
{
    sampleRate = newSampleRate;
    const auto newSize = (int) std::ceil ((double) maxSeconds * newSampleRate) + 4;
    buffer.setSize (1, newSize, false, false, true);
    pointAtBuffer();
    clear();
}

void FractionalDelayLine::pointAtBuffer() noexcept
{
    // The write pointer also marks the buffer as holding data, so that copying it copies the ring.
    samples = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    size = samples != nullptr ? buffer.getNumSamples() : 0;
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

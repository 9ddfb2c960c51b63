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

void FractionalDelayLine::clear() noexcept
{
    // Zeroed outright rather than through AudioBuffer::clear, whose "already clear" flag is only
    // as good as every writer's use of the buffer's accessors.
    if (buffer.getNumChannels() > 0)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (0), buffer.getNumSamples());

    writeIndex = 0;
}
} // namespace velunor

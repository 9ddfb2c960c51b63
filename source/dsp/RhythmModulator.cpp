#include "dsp/RhythmModulator.h"

namespace velunor
{
void RhythmModulator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void RhythmModulator::reset()
{
}

void RhythmModulator::process (juce::AudioBuffer<float>&, double)
{
}
} // namespace velunor

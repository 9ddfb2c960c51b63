#include "dsp/DelayStage.h"

namespace velunor
{
void DelayStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void DelayStage::reset()
{
}

void DelayStage::process (juce::AudioBuffer<float>&, double)
{
}
} // namespace velunor

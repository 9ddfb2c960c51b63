/*
 * Sets up and clears the state of one tank side; the oscillator phase, line offsets and damper
 * cutoffs are left to the owning StereoTank.
 */
#include "dsp/TankChannel.h"

#include "dsp/StereoTank.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velunor
{
void TankChannel::prepare (double sampleRate)
{
    for (auto& line : lines)
        line.prepare (sampleRate, 0.5f);

    // Rate and state only: StereoTank::prepare sets the cutoff afterwards, through
    // updateCoefficients.
    for (auto& damper : dampers)
    {
        damper.sampleRate = sampleRate;
        damper.z = 0.0f;
    }

    // Keeps the saturating loops from building up an offset.
    for (auto& blocker : dcBlockers)
    {
        blocker.sampleRate = sampleRate;
        blocker.x1 = blocker.y1 = 0.0f;
        blocker.setCutoff (90.0f);
    }

    preDelayLine.prepare (sampleRate, 0.1f);
    clear();
}

void TankChannel::clear()
{
    for (auto& line : lines)
        line.clear();

    for (auto& damper : dampers)
        damper.z = 0.0f;

    for (auto& blocker : dcBlockers)
        blocker.x1 = blocker.y1 = 0.0f;

    preDelayLine.clear();
}

} // namespace velunor

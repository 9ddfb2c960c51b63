#include "dsp/TankChannel.h"

#include "dsp/FastMath.h"
#include "dsp/StereoTank.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velunor
{
void TankChannel::prepare (double sampleRate)
{
    for (auto& line : lines)
        line.prepare (sampleRate, 0.5f);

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

float TankChannel::processSample (const StereoTank& tank, float input, float preDelaySamples)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const auto rate = (float) tank.sampleRate;

    // Written first, so reading one further back gives exactly the pre-delay.
    preDelayLine.write (input);
    const auto pre = preDelayLine.read (preDelaySamples + 1.0f);

    const auto d0 = (tank.sizeScale * tank.baseDelayMs[0] + offsetMs[0]) * 0.001f * rate;
    const auto d2 = (tank.sizeScale * tank.baseDelayMs[2] + offsetMs[2]) * 0.001f * rate;
    const auto d1 = std::max ((float) sine (lfoPhase) * tank.lfoDepth
                                  + (tank.sizeScale * tank.baseDelayMs[1] + offsetMs[1]) * 0.001f * rate,
                              1.0f);

    lfoPhase += 1.8849555921538759 / tank.sampleRate;

    if (lfoPhase > twoPi)
        lfoPhase -= twoPi;

    const auto r0 = lines[0].read (d0);
    const auto r1 = lines[1].read (d1);
    const auto r2 = lines[2].read (d2);

    const auto half = 0.5f * pre;
    const auto cross = tank.crossFeed * (r0 + r1 + r2);

    // The last line hears no input, only its own feedback and the cross-feed.
    const float fed[3] = { fastTanh (tank.decayGains[0] * r0 + half + cross),
                           fastTanh (tank.decayGains[1] * r1 + half + cross),
                           fastTanh (tank.decayGains[2] * r2 + cross) };

    // All three were read above, so each delay is exactly its length.
    for (size_t j = 0; j < 3; ++j)
        lines[j].write (dcBlockers[j].processSample (dampers[j].processSample (fed[j])));

    return 0.5f * r0 + 0.5f * r1 + r2;
}
} // namespace velunor

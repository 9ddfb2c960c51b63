#pragma once

#include "dsp/StageSettings.h"

#include <juce_core/juce_core.h>

namespace velunor::test
{
// The shimmer engine's fields as the processor derives them from the amount, character, space
// and air knobs (each 0..1), for driving the engine without a processor.
inline ShimmerSettings shimmerSettings (float amount, float character, float space, float air)
{
    ShimmerSettings s;
    s.enabled = true;
    s.amount = amount;
    s.voiceGains[0] = character;
    s.voiceGains[1] = 0.7f * character;
    s.voiceGains[2] = 0.5f * character;
    s.voiceGains[3] = 0.35f * character;
    s.toneCutoffHz = 3500.0f - 3000.0f * space;
    s.tankSize = juce::jlimit (0.0f, 1.0f, space + 0.5f);
    s.tankDecay = 24.0f * space + 2.0f;
    s.tankDamping = juce::jlimit (0.0f, 1.0f, 0.45f - 0.45f * space);
    s.tankModulation = 0.3f + 0.5f * space;
    s.air = air;
    return s;
}
} // namespace velunor::test

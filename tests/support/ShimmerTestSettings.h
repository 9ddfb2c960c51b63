#pragma once

#include "dsp/StageSettings.h"

namespace velunor::test
{
// The shimmer engine's fields as the processor derives them from the amount, character, space
// and air knobs (each 0..1), for driving the engine without a processor.
inline ShimmerSettings shimmerSettings (float amount, float character, float space, float air)
{
    return shimmerSettingsFromControls (true, amount, character, space, air);
}
} // namespace velunor::test

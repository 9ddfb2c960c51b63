#pragma once

#include "dsp/FractionalDelayLine.h"

#include <juce_core/juce_core.h>

namespace velunor
{
// Transposes a mono signal by a ratio given per sample: four sine-windowed read heads sweep the
// input history at the ratio's speed, with a slow vibrato on the ratio and a seeded random
// offset each time a head wraps, which breaks up the grain period.
class PitchShiftVoice
{
public:
    float processSample (float x, double ratio);

    // Spreads the heads evenly over the window; the line, oscillator and random state stay.
    void resetHeads();

    FractionalDelayLine line;
    double readHeads[4] = { 0.0, 0.0, 0.0, 0.0 };
    float window = 3200.0f;
    float vibratoDepth = 0.0f;
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    float jitter = 0.0f;
    juce::Random random;
};

// The shimmer engine's set-up of one voice of a cascade pair; pairIndex 0 or 1 picks the slightly
// deeper vibrato of the second voice. sampleRate and windowBase are the engine's.
void configureVoice (PitchShiftVoice& voice, double sampleRate, float windowBase, float windowFactor,
                     float lfoRateHz, double lfoPhase, juce::int64 seed, int pairIndex);
} // namespace velunor

#pragma once

#include "dsp/FastMath.h"
#include "dsp/FractionalDelayLine.h"
#include "dsp/RotatingSine.h"
#include "dsp/VectorTypes.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace velunor
{
// Transposes a mono signal by a ratio given per sample: four sine-windowed read heads sweep the
// input history at the ratio's speed, with a slow vibrato on the ratio and a seeded random
// offset each time a head wraps, which breaks up the grain period.
class PitchShiftVoice
{
public:
    // Inline, so that the engine's sample loop compiles it into each of its vector paths; the
    // four heads move, clamp, weigh and locate their reads side by side in vectors.
    VELUNOR_ALWAYS_INLINE float processSample (float x, double ratio) noexcept
    {
        constexpr double twoPi = 6.283185307179586;

        // Written before the reads: a head at delay h hears the input h - 1 samples late.
        line.write (x);

        const auto s = (float) vibrato.next (lfoPhase, lfoIncrement);
        lfoPhase += lfoIncrement;

        if (lfoPhase >= twoPi)
            lfoPhase -= twoPi;

        // A head's delay falls by this much per sample, so it reads at ratio times the input's speed.
        const auto step = ((double) vibratoDepth * (double) s + 1.0) * ratio - 1.0;
        const auto span = (double) window;

        Doubles4 heads = Doubles4 { readHeads[0], readHeads[1], readHeads[2], readHeads[3] } - step;
        const Doubles4 zero {};
        const auto outside = (heads < zero) | (heads >= zero + span);

        // Rare: a head wraps once per window, so the wraps and their random draws (one per wrap,
        // in head order) are taken one head at a time.
        if ((outside[0] | outside[1] | outside[2] | outside[3]) != 0)
        {
            for (int k = 0; k < 4; ++k)
            {
                auto h = heads[k];
                wrapHead (h, span);
                heads[k] = h;
            }
        }

        const auto top = zero + (span - 0.001);
        heads = heads < zero ? zero : (top < heads ? top : heads);

        for (int k = 0; k < 4; ++k)
            readHeads[k] = heads[k];

        if (window != inverseWindowFor)
        {
            inverseWindow = 1.0 / span;
            inverseWindowFor = window;
        }

        // Silent at both ends of the window, where the head jumps.
        const auto grains = halfCycleSine (toFloats (heads * inverseWindow));

        Ints4 older, newer;
        Floats4 fractions;
        FractionalDelayLine::locate (toFloats (heads), line.size, line.writeIndex, older, newer, fractions);

        const auto* samples = line.samples;
        const Floats4 olderValues { samples[older[0]], samples[older[1]], samples[older[2]], samples[older[3]] };
        const Floats4 newerValues { samples[newer[0]], samples[newer[1]], samples[newer[2]], samples[newer[3]] };
        const auto weighted = (olderValues + fractions * (newerValues - olderValues)) * grains;

        // Summed head by head, as one at a time would.
        return (((weighted[0] + weighted[1]) + weighted[2]) + weighted[3]) * 0.5f;
    }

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

private:
    // A head past an end of the window jumps to the other end, plus a random offset when there is jitter.
    void wrapHead (double& h, double span);

    RotatingSine vibrato;
    double inverseWindow = 1.0 / 3200.0; // 1 / window, kept for the window it was computed for
    float inverseWindowFor = 3200.0f;
};

// The shimmer engine's set-up of one voice of a cascade pair; pairIndex 0 or 1 picks the slightly
// deeper vibrato of the second voice. sampleRate and windowBase are the engine's.
void configureVoice (PitchShiftVoice& voice, double sampleRate, float windowBase, float windowFactor,
                     float lfoRateHz, double lfoPhase, juce::int64 seed, int pairIndex);
} // namespace velunor

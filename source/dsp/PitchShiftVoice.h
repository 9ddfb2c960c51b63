#pragma once

#include "dsp/FastMath.h"
#include "dsp/FractionalDelayLine.h"
#include "dsp/RotatingSine.h"
#include "dsp/VectorTypes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velunor
{
// Transposes a mono signal by a ratio given per sample: four sine-windowed read heads sweep the
// input history at the ratio's speed, with a slow vibrato on the ratio and a seeded random
// offset each time a head wraps, which breaks up the grain period.
class PitchShiftVoice
{
public:
    // One sample; the same as a run of one.
    float processSample (float x, double ratio) noexcept
    {
        float y;
        processRun (&x, &y, 1, ratio, nullptr);
        return y;
    }

    // The most samples processRun takes in one pass; a longer run is taken in passes of this size.
    static constexpr int passLength = 64;
    static_assert (passLength % 8 == 0, "a pass is whole groups of eight");

    // Transposes numSamples of input into output. Where restarts (which may be null) is set for
    // a sample, the heads are spread out again (resetHeads) before that sample.
    // Inline, so that the engine compiles it into each of its vector paths. The heads move one
    // sample after another; what follows from their places (grain weights, where the reads
    // fall, the interpolation and the sum) is taken over the whole pass at once, head by head,
    // so that it vectorises across samples.
    VELUNOR_ALWAYS_INLINE void processRun (const float* input, float* output, int numSamples, double ratio,
                                           const bool* restarts) noexcept
    {
        for (int start = 0; start < numSamples; start += passLength)
            processPass (input + start, output + start, std::min (passLength, numSamples - start), ratio,
                         restarts != nullptr ? restarts + start : nullptr);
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
    VELUNOR_ALWAYS_INLINE void processPass (const float* input, float* output, int n, double ratio,
                                            const bool* restarts) noexcept
    {
        constexpr double twoPi = 6.283185307179586;
        const auto span = (double) window;

        if (window != inverseWindowFor)
        {
            inverseWindow = 1.0 / span;
            inverseWindowFor = window;
        }

        // Per head, per sample: where the head reads, and how far through the window it is.
        float positions[4][passLength], phases[4][passLength];
        Doubles4 heads { readHeads[0], readHeads[1], readHeads[2], readHeads[3] };
        const Doubles4 zero {};
        const auto top = zero + (span - 0.001);

        // Over a pass without a restart a head moves at most n times the largest step (one
        // sample more, for rounding); heads that start further than that from both ends of the
        // window can neither wrap nor be clamped in it, so those checks are left out.
        const auto largestStep = std::max (std::abs (((double) vibratoDepth + 1.0) * ratio - 1.0),
                                           std::abs ((1.0 - (double) vibratoDepth) * ratio - 1.0));
        const auto travel = (double) n * largestStep + 1.0;
        auto calm = restarts == nullptr || std::none_of (restarts, restarts + n, [] (bool b) { return b; });

        for (int k = 0; k < 4; ++k)
            calm = calm && heads[k] - travel >= 0.0 && heads[k] + travel < span - 0.001;

        for (int i = 0; i < n; ++i)
        {
            if (restarts != nullptr && restarts[i])
            {
                resetHeads();
                heads = Doubles4 { readHeads[0], readHeads[1], readHeads[2], readHeads[3] };
            }

            const auto s = (float) vibrato.next (lfoPhase, lfoIncrement);
            lfoPhase += lfoIncrement;

            if (lfoPhase >= twoPi)
                lfoPhase -= twoPi;

            // A head's delay falls by this much per sample, so it reads at ratio times the input's speed.
            const auto step = ((double) vibratoDepth * (double) s + 1.0) * ratio - 1.0;
            heads -= step;

            if (! calm)
            {
                const auto outside = (heads < zero) | (heads >= zero + span);

                // Rare: a head wraps once per window, so the wraps and their random draws (one
                // per wrap, in head order) are taken one head at a time.
                if ((outside[0] | outside[1] | outside[2] | outside[3]) != 0)
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        auto h = heads[k];
                        wrapHead (h, span);
                        heads[k] = h;
                    }
                }

                heads = heads < zero ? zero : (top < heads ? top : heads);
            }

            const auto place = toFloats (heads);
            const auto phase = toFloats (heads * inverseWindow);

            for (int k = 0; k < 4; ++k)
            {
                positions[k][i] = place[k];
                phases[k][i] = phase[k];
            }
        }

        for (int k = 0; k < 4; ++k)
            readHeads[k] = heads[k];

        // Where each read falls, as it would after each sample's write, eight samples at a time
        // (FractionalDelayLine::locate with a write index for each sample; it wraps at most once
        // in a pass). A last group that the pass does not fill is filled with the last place, which
        // changes no bound; its other values go unused.
        const auto groupsEnd = (n + 7) / 8 * 8;

        for (int k = 0; k < 4; ++k)
        {
            for (int i = n; i < groupsEnd; ++i)
                positions[k][i] = positions[k][n - 1];
        }

        const auto size = line.size;
        const Floats8 zero8 {};
        const auto limit = zero8 + (float) (size - 2);
        const Ints8 sampleInGroup { 1, 2, 3, 4, 5, 6, 7, 8 };
        int older[4][passLength], newer[4][passLength];
        float fractions[4][passLength], grains[4][passLength];
        auto nearest = zero8 + positions[0][0];
        auto furthest = nearest;

        for (int k = 0; k < 4; ++k)
        {
            for (int i = 0; i < groupsEnd; i += 8)
            {
                Floats8 place;
                std::memcpy (&place, &positions[k][i], sizeof (place));
                nearest = place < nearest ? place : nearest;
                furthest = furthest < place ? place : furthest;

                auto written = sampleInGroup + (line.writeIndex + i);
                written -= (written >= size) & size;

                const auto d = place > zero8 ? (limit < place ? limit : place) : zero8;
                const auto whole = __builtin_convertvector (d, Ints8);
                const auto back = whole - (d > __builtin_convertvector (whole, Floats8));
                const Floats8 fraction = __builtin_convertvector (back, Floats8) - d;
                auto before = written - back;
                before += (before < 0) & size;
                const auto next = before + 1;
                const Ints8 after = (next < size) & next;

                std::memcpy (&older[k][i], &before, sizeof (before));
                std::memcpy (&newer[k][i], &after, sizeof (after));
                std::memcpy (&fractions[k][i], &fraction, sizeof (fraction));
            }

            // Silent at both ends of the window, where the head jumps.
            for (int i = 0; i < n; ++i)
                grains[k][i] = halfCycleSine (phases[k][i]);
        }

        // Reads more than a sample back and short of the slots this pass overwrites only hear
        // what was written before them, so the whole pass can be written first; otherwise each
        // sample is written just before its reads.
        auto writeFirst = true;

        for (int j = 0; j < 8; ++j)
            writeFirst = writeFirst && nearest[j] > 1.0f && furthest[j] < (float) (size - passLength - 2);

        float olderValues[4][passLength], newerValues[4][passLength];

        if (writeFirst)
            for (int i = 0; i < n; ++i)
                line.write (input[i]);

        for (int i = 0; i < n; ++i)
        {
            if (! writeFirst)
                line.write (input[i]);

            for (int k = 0; k < 4; ++k)
            {
                olderValues[k][i] = line.samples[older[k][i]];
                newerValues[k][i] = line.samples[newer[k][i]];
            }
        }

        for (int i = 0; i < n; ++i)
        {
            float weighted[4];

            for (int k = 0; k < 4; ++k)
                weighted[k] = (olderValues[k][i] + fractions[k][i] * (newerValues[k][i] - olderValues[k][i])) * grains[k][i];

            // Summed head by head, as one at a time would.
            output[i] = (((weighted[0] + weighted[1]) + weighted[2]) + weighted[3]) * 0.5f;
        }
    }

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

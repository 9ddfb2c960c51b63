/*
 * Places and wraps the read heads that processPass moves, and sets up a voice's line, window,
 * vibrato and jitter.
 */
#include "dsp/PitchShiftVoice.h"

namespace velunor
{
void PitchShiftVoice::wrapHead (double& h, double span)
{
    auto wrapped = false;

    if (h < 0.0)
    {
        h += span;
        wrapped = true;
    }
    else if (h >= span)
    {
        h -= span;
        wrapped = true;
    }

    // The offset can push the head back outside the window, so processPass clamps it afterwards.
    // Random numbers are drawn only on a wrap, which keeps the sequence repeatable for a seed.
    if (wrapped && jitter > 0.0f)
        h += 2.0 * random.nextDouble() * (double) jitter - (double) jitter;
}

void PitchShiftVoice::resetHeads()
{
    // A window of 3200 puts the heads at 0, 800, 1600 and 2400.
    for (int i = 0; i < 4; ++i)
        readHeads[i] = 0.25 * i * (double) window;
}

void configureVoice (PitchShiftVoice& voice, double sampleRate, float windowBase, float windowFactor,
                     float lfoRateHz, double lfoPhase, juce::int64 seed, int pairIndex)
{
    voice.line.prepare (sampleRate, 0.35f);
    voice.window = windowFactor * windowBase;
    voice.vibratoDepth = (float) pairIndex * 0.00035f + 0.0024f;
    voice.lfoPhase = lfoPhase;
    voice.lfoIncrement = (double) lfoRateHz * juce::MathConstants<double>::twoPi / sampleRate;
    // In samples: 3.5 ms either way, about 154 at 44.1 kHz.
    voice.jitter = (float) (sampleRate * 0.0035);
    voice.random.setSeed (seed);
}
} // namespace velunor

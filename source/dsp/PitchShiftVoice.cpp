#include "dsp/PitchShiftVoice.h"

#include "dsp/FastMath.h"

#include <cmath>

namespace velunor
{
float PitchShiftVoice::processSample (float x, double ratio)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Written before the reads: a head at delay h hears the input h - 1 samples late.
    line.write (x);

    const auto s = (float) sine (lfoPhase);
    lfoPhase += lfoIncrement;

    if (lfoPhase >= twoPi)
        lfoPhase -= twoPi;

    // A head's delay falls by this much per sample, so it reads at ratio times the input's speed.
    const auto step = ((double) vibratoDepth * (double) s + 1.0) * ratio - 1.0;
    const auto span = (double) window;
    float sum = 0.0f;

    for (auto& head : readHeads)
    {
        auto h = head - step;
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

        if (wrapped && jitter > 0.0f)
            h += 2.0 * random.nextDouble() * (double) jitter - (double) jitter;

        h = h < 0.0 ? 0.0 : std::min (h, span - 0.001);
        head = h;

        // Silent at both ends of the window, where the head jumps.
        const auto grain = halfCycleSine ((float) (h / span));
        sum += line.read ((float) h) * grain;
    }

    return sum * 0.5f;
}

void PitchShiftVoice::resetHeads()
{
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
    voice.jitter = (float) (sampleRate * 0.0035);
    voice.random.setSeed (seed);
}
} // namespace velunor

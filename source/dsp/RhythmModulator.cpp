/*
 * Multiplies a buffer by a periodic gain built from a raised cosine, a gated pulse or both, and
 * sways alternate cycles between left and right. For each block, process derives the phase step
 * and the pan glide from the tempo or rate, then refreshes a cached normaliser if the shape
 * settings have changed; after that each sample reads the shape at the current phase. prepare has
 * to come first, since the step depends on the sample rate it stores.
 */
#include "dsp/RhythmModulator.h"

#include "dsp/DspFunctions.h"
#include "dsp/FastMath.h"

#include <cmath>
#include <limits>

namespace velunor
{
float raisedCosine (float x) noexcept
{
    return (1.0f - cosineTurns (x)) / 2.0f;
}

void RhythmModulator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void RhythmModulator::reset()
{
    phase = 0.0;
    cycleCount = 0;
    panPosition = 0.0f;
}

// Caps the edge at half the shorter of the open and closed parts, so the rise and the fall cannot
// overlap. Width 0.02 with smooth 1 asks for 0.1505 and gets 0.01; smooth 0 gives 0.0005, which
// still leaves pulse a nonzero length to divide by.
RhythmModulator::PulseEdges RhythmModulator::pulseEdges() const noexcept
{
    const auto width = juce::jlimit (0.02f, 0.98f, settings.pulseWidth);
    auto edge = 0.15f * settings.smooth + 0.0005f;

    if (edge < 0.0005f)
        edge = 0.0005f;
    else
        edge = std::min (edge, 0.5f * std::min (width, 1.0f - width));

    return { width, edge };
}

float RhythmModulator::pulse (float x, PulseEdges edges) noexcept
{
    if (x >= edges.width)
        return 0.0f;

    if (x < edges.edge)
        return juce::jlimit (0.0f, 1.0f, x / edges.edge);

    if (x > edges.width - edges.edge)
        return juce::jlimit (0.0f, 1.0f, (edges.width - x) / edges.edge);

    return 1.0f;
}

float RhythmModulator::shape (float x, PulseEdges edges) const noexcept
{
    auto g = 1.0f;

    if (settings.sineShape)
        g = 1.0f - (1.0f - raisedCosine (x)) * settings.depth;

    if (settings.gatedEnabled)
        g = g * (1.0f - (1.0f - pulse (x, edges)) * settings.depth);

    return g;
}

float RhythmModulator::pulseAt (double phaseToEvaluate) const noexcept
{
    return pulse ((float) phaseToEvaluate, pulseEdges());
}

float RhythmModulator::shapeAt (double phaseToEvaluate) const noexcept
{
    return shape ((float) phaseToEvaluate, pulseEdges());
}

float RhythmModulator::computeNormaliser() const noexcept
{
    if (! settings.sineShape && ! settings.gatedEnabled)
        return 1.0f;

    const auto edges = pulseEdges();
    double sum = 0.0;

    for (int i = 0; i < 256; ++i)
    {
        const auto g = (double) shape ((float) ((double) i / 256.0), edges);
        sum += g * g;
    }

    // A shape that is almost all closed would otherwise be lifted without bound.
    const auto rms = (float) std::sqrt (sum / 256.0);
    return 1.0f / std::max (rms, 0.1f);
}

void RhythmModulator::process (juce::AudioBuffer<float>& buffer, double bpm)
{
    if (! settings.enabled || buffer.getNumChannels() == 0)
        return;

    const auto period = settings.sync
                            ? divisionToSeconds (bpm > 0.0 ? bpm : 120.0, settings.divisionIndex, settings.divisionModifier)
                            : 1.0 / (double) (settings.rateHz > 0.01f ? settings.rateHz : 0.01f); // NaN too
    const auto increment = period > 0.0 ? 1.0 / (sampleRate * period) : 0.0;
    // The pan glides with a time constant of 12 % of the period, but at least 5 ms: a period of
    // 0.5 s gives 60 ms, or 2880 samples at 48 kHz.
    smoothingCoeff = (float) std::exp (-1.0 / (std::max (0.12 * period, 0.005) * sampleRate));
    // The normaliser follows the shape's settings only; 256 evaluations are kept until they change.
    const ShapeSettings shapeNow { settings.sineShape, settings.gatedEnabled, settings.depth, settings.pulseWidth,
                                   settings.smooth };

    if (! (shapeNow == normaliserShape))
    {
        normaliser = computeNormaliser();
        normaliserShape = shapeNow;
    }

    const auto edges = pulseEdges();

    const auto numSamples = buffer.getNumSamples();
    const auto stereo = buffer.getNumChannels() >= 2;
    const auto panning = settings.autoPan && stereo;
    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = shape ((float) phase, edges) * normaliser;
        auto leftGain = 1.0f, rightGain = 1.0f;

        if (panning)
        {
            // The first cycle after prepare (count 0) goes left, the next right, and so on.
            const auto target = (cycleCount % 2 != 0) ? settings.autoPanAmount : -settings.autoPanAmount;
            panPosition = target * (1.0f - smoothingCoeff) + smoothingCoeff * panPosition;
            // The angle (panPosition / 2 + 1/2) pi/2 in half turns is (panPosition / 2 + 1/2) / 2.
            const auto halfTurns = (panPosition * 0.5f + 0.5f) * 0.5f;
            // A pan of 0 gives 0.25 half turns and both gains are 0.7071 x 1.4142 = 1; at -1 the
            // left gain is 1.414 and the right 0, so the summed power stays the same.
            leftGain = cosineHalfTurns (halfTurns) * 1.4142135f;
            rightGain = cosineHalfTurns (0.5f - halfTurns) * 1.4142135f;
        }
        else
        {
            panPosition = smoothingCoeff * panPosition;
        }

        left[i] = leftGain * gain * left[i];

        if (stereo)
            right[i] = rightGain * gain * right[i];

        phase += increment;

        if (phase >= 1.0)
        {
            // Taking off the floor instead of 1 brings the phase back below 1 even when the
            // increment is longer than a cycle.
            phase -= std::floor (phase);
            // Only the parity matters; INT_MAX is odd, so wrapping to 0 keeps the alternation.
            cycleCount = cycleCount == std::numeric_limits<int>::max() ? 0 : cycleCount + 1;
        }
    }
}
} // namespace velunor

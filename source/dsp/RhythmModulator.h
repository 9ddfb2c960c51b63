#pragma once

#include "dsp/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor
{
// (1 - cos(2 pi x)) / 2: 0 at the cycle's start, 1 halfway.
float raisedCosine (float x) noexcept;

// Stage G: a periodic gain (gated pulse with linear edges, raised-cosine tremolo, or their
// product), normalised to an RMS of 1, with auto-pan of alternate cycles. The phase runs on
// across blocks and setting changes and stands still while the stage is disabled.
class RhythmModulator
{
public:
    GateSettings settings;

    double sampleRate = 44100.0;
    double phase = 0.0;          // position in the current cycle, 0 <= phase < 1
    int cycleCount = 0;          // completed cycles since prepare; only the parity is used
    float panPosition = 0.0f;    // smoothed pan, -1 left .. +1 right
    float smoothingCoeff = 0.0f; // pan glide, recomputed every block

    void prepare (double newSampleRate);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, double bpm);

    // The gain of the shape at a phase, before normalising.
    float shapeAt (double phaseToEvaluate) const noexcept;
    // The gated pulse, 0..1, at a phase.
    float pulseAt (double phaseToEvaluate) const noexcept;
    // 1 / RMS of the shape over one cycle, at most 10.
    float computeNormaliser() const noexcept;

private:
    struct PulseEdges
    {
        float width; // open fraction of the cycle, 0.02..0.98
        float edge;  // length of each linear edge, never more than half the open or the closed part
    };

    // The settings the shape depends on, and the normaliser last computed for them.
    struct ShapeSettings
    {
        bool sineShape = false, gatedEnabled = false;
        float depth = -1.0f, pulseWidth = -1.0f, smooth = -1.0f; // none yet

        bool operator== (const ShapeSettings& other) const noexcept
        {
            return sineShape == other.sineShape && gatedEnabled == other.gatedEnabled && depth == other.depth
                   && pulseWidth == other.pulseWidth && smooth == other.smooth;
        }
    };

    ShapeSettings normaliserShape;
    float normaliser = 1.0f;

    PulseEdges pulseEdges() const noexcept;
    static float pulse (float x, PulseEdges edges) noexcept;
    float shape (float x, PulseEdges edges) const noexcept;
};
} // namespace velunor

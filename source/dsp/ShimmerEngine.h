#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/FractionalDelayLine.h"
#include "dsp/ModulatedAllpass.h"
#include "dsp/OnePoleHighpass.h"
#include "dsp/OnePoleLowpass.h"
#include "dsp/PeakingBiquad.h"
#include "dsp/PitchShiftVoice.h"
#include "dsp/ReverbTank.h"
#include "dsp/RotatingSine.h"
#include "dsp/StageSettings.h"
#include "dsp/StereoTank.h"
#include "dsp/VectorTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velunor
{
// The pitch-shifting half of the space stage. Its own output, scaled by a level-dependent send,
// is diffused and fed through two banks of pitch-shift voices; their sum and the input pass a
// pair of modulated multi-tap lines, filters and a saturating stereo tank, and that result is
// both the fully wet output and the next sample's feedback. A cascade of octave-up pairs climbs
// above the voices and drives a second, glow-dependent "air" path with its own reverb tank.
// The grain windows make the output late by latencySamples, which the processor compensates.
class ShimmerEngine
{
public:
    ShimmerSettings settings;

    void prepare (double newSampleRate);
    void reset();

    // Reads channels 0 and 1 of the input (channel 0 alone when it is mono) and writes the wet
    // signal into the same channels of the output; clears the output and moves no state while
    // disabled, so the tails resume when it is enabled again.
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output);

    // The state is public like the fields of the building blocks it is made of.
    double sampleRate = 44100.0;
    float windowBase = 3200.0f;

    std::array<PitchShiftVoice, 8> voicesL, voicesR;
    std::array<PitchShiftVoice, 2> cascade1L, cascade1R;
    std::array<PitchShiftVoice, 2> cascade2L, cascade2R;
    std::array<PitchShiftVoice, 2> cascade3L, cascade3R;
    std::array<ModulatedAllpass, 8> diffusersL, diffusersR;
    std::array<OnePoleLowpass, 6> cascadeLowpass; // 1L, 1R, 2L, 2R, 3L, 3R
    EnvelopeFollower inputEnvelope;

    FractionalDelayLine tapLineL, tapLineR;
    Floats4 tapDelayL {}, tapDelayR {}, tapModDepth {};
    double tapLfoPhase1 = 0.0, tapLfoIncrement1 = 0.0;
    double tapLfoPhase2 = 0.0, tapLfoIncrement2 = 0.0;
    OnePoleHighpass tapHighpassL, tapHighpassR;
    OnePoleLowpass tapLowpassL, tapLowpassR;

    EnvelopeFollower levelEnvelope;
    OnePoleLowpass sendSmoother;
    double sendLfoPhase = 0.0, sendLfoIncrement = 0.0;

    EnvelopeFollower transientFastEnvelope, transientSlowEnvelope;
    int transientHoldSamples = 0;
    int transientHoldCounter = 0;

    OnePoleLowpass mixLowpassL, mixLowpassR;
    OnePoleHighpass mixHighpassL, mixHighpassR;
    OnePoleLowpass toneLowpassL, toneLowpassR;
    OnePoleHighpass tankInputHighpassL, tankInputHighpassR;
    StereoTank stereoTank;

    EnvelopeFollower bloomFastEnvelope, bloomSlowEnvelope;
    OnePoleLowpass bloomSmoother;

    OnePoleLowpass airSplitLowpassL, airSplitLowpassR;
    std::array<ModulatedAllpass, 4> airDiffusersL, airDiffusersR;
    EnvelopeFollower presenceEnvelope, glowEnvelope;
    ReverbTank airTank;
    float airFeedbackL = 0.0f, airFeedbackR = 0.0f;
    std::array<PeakingBiquad, 4> airEqL, airEqR;
    float glow = 0.0f;

    OnePoleHighpass outputHighpassL, outputHighpassR;
    OnePoleLowpass outputLowpassL, outputLowpassR;
    EnvelopeFollower inputFastEnvelopeL, inputFastEnvelopeR;
    EnvelopeFollower inputSlowEnvelopeL, inputSlowEnvelopeR;

    int latencySamples = 0;
    float feedbackL = 0.0f, feedbackR = 0.0f;

    OnePoleLowpass lowBandLowpassL, lowBandLowpassR;
    EnvelopeFollower lowBandEnvelope;
    OnePoleLowpass airLowBandLowpassL, airLowBandLowpassR;
    EnvelopeFollower airLowBandEnvelope;

    // process's work, compiled once for each vector path (VectorPath.h).
    void processBody (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output);

private:
    void resetAllHeads();

    RotatingSine sendLfo, tapLfo1, tapLfo2;
};
} // namespace velunor

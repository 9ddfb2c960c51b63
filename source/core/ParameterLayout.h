#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor
{
// The 40 parameter identifiers, in layout order. Each constant holds its own name, so the
// processor, the editor and the preset files all key the same state.
namespace paramIds
{
extern const juce::String bypass, inputGain, outputGain, masterMix;
extern const juce::String gateEnabled, gateSync, gateRateHz, gateDivision, gateDepth, gateSmooth,
    gatePulseWidth, gateAutoPan, gateAutoPanAmount, gateSineShape, gateGatedEnabled;
extern const juce::String delayEnabled, delaySync, delayDivision, delayTimeMs, delayFeedback, delayMix,
    delayPingPong, delayTapeMode, delayTapeWowFlutter, delayTapeSaturation, delayHighCutHz, delayLowCutHz;
extern const juce::String reverbEnabled, reverbSize, reverbDecay, reverbDamping, reverbPreDelayMs,
    reverbModulation, reverbMix;
extern const juce::String shimmerEnabled, shimmerAmount, shimmerCharacter, shimmerSpace, shimmerMix,
    shimmerAirAmount;
} // namespace paramIds

constexpr int numParameters = 40;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The 18 tempo divisions: note values 1/1 .. 1/32, each plain, dotted (".") and triplet ("T").
juce::StringArray getTempoDivisionChoices();
juce::String getTempoDivisionName (int noteIndex, int variant);

juce::NormalisableRange<float> makePercentRange();
} // namespace velunor

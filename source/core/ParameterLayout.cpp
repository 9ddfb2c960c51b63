/*
 * Builds the plug-in's parameter list, with each parameter's identifier, range, default and unit,
 * and the tempo division names that the choice parameters offer. createParameterLayout collects
 * the parameters in a vector through small local helpers and then moves them into the layout, so
 * the order of the calls is the order of the layout. The percentages share one range, and both
 * division parameters share one list of names, whose order gives a stored index its meaning.
 */
#include "core/ParameterLayout.h"

namespace velunor
{
namespace paramIds
{
// Defined in layout order so that static initialisation builds them in that order.
const juce::String bypass { "bypass" }, inputGain { "inputGain" }, outputGain { "outputGain" },
    masterMix { "masterMix" };
const juce::String gateEnabled { "gateEnabled" }, gateSync { "gateSync" }, gateRateHz { "gateRateHz" },
    gateDivision { "gateDivision" }, gateDepth { "gateDepth" }, gateSmooth { "gateSmooth" },
    gatePulseWidth { "gatePulseWidth" }, gateAutoPan { "gateAutoPan" },
    gateAutoPanAmount { "gateAutoPanAmount" }, gateSineShape { "gateSineShape" },
    gateGatedEnabled { "gateGatedEnabled" };
const juce::String delayEnabled { "delayEnabled" }, delaySync { "delaySync" },
    delayDivision { "delayDivision" }, delayTimeMs { "delayTimeMs" }, delayFeedback { "delayFeedback" },
    delayMix { "delayMix" }, delayPingPong { "delayPingPong" }, delayTapeMode { "delayTapeMode" },
    delayTapeWowFlutter { "delayTapeWowFlutter" }, delayTapeSaturation { "delayTapeSaturation" },
    delayHighCutHz { "delayHighCutHz" }, delayLowCutHz { "delayLowCutHz" };
const juce::String reverbEnabled { "reverbEnabled" }, reverbSize { "reverbSize" },
    reverbDecay { "reverbDecay" }, reverbDamping { "reverbDamping" },
    reverbPreDelayMs { "reverbPreDelayMs" }, reverbModulation { "reverbModulation" },
    reverbMix { "reverbMix" };
const juce::String shimmerEnabled { "shimmerEnabled" }, shimmerAmount { "shimmerAmount" },
    shimmerCharacter { "shimmerCharacter" }, shimmerSpace { "shimmerSpace" }, shimmerMix { "shimmerMix" },
    shimmerAirAmount { "shimmerAirAmount" };
} // namespace paramIds

// Percentages are held as 0 to 100, not as fractions, in steps of 0.01; the skew of 1 keeps the
// control linear.
juce::NormalisableRange<float> makePercentRange()
{
    return { 0.0f, 100.0f, 0.01f, 1.0f };
}

// noteIndex runs from 0 to 5 and variant from 0 to 2: (2, 0) gives "1/4", (2, 1) gives "1/4." and
// (2, 2) gives "1/4T". Any other variant reads as plain.
juce::String getTempoDivisionName (int noteIndex, int variant)
{
    static const juce::StringArray baseNames { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };

    // A copy, so that the suffix is not appended to the shared static table.
    auto name = baseNames[noteIndex];

    if (variant == 1)
        name << ".";
    else if (variant == 2)
        name << "T";

    return name;
}

juce::StringArray getTempoDivisionChoices()
{
    juce::StringArray choices;

    // The variant runs fastest, so a choice's index is note * 3 + variant: "1/8." is 3 * 3 + 1 =
    // 10. Reordering these loops or the base names would change which division an already stored
    // index selects.
    for (int note = 0; note < 6; ++note)
        for (int variant = 0; variant < 3; ++variant)
            choices.add (getTempoDivisionName (note, variant));

    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    auto addFloat = [&params] (const juce::String& id, const juce::String& name,
                               juce::NormalisableRange<float> range, float defaultValue, const juce::String& label)
    {
        // The 1 beside the identifier is JUCE's version hint for the parameter, the same for all
        // of them here.
        params.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, range, defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (label)));
    };

    auto addPercent = [&] (const juce::String& id, const juce::String& name, float defaultValue)
    {
        addFloat (id, name, makePercentRange(), defaultValue, "%");
    };

    // isMeta tells the host that changing this parameter may change others; only the reverb and
    // shimmer switches set it.
    auto addBool = [&params] (const juce::String& id, const juce::String& name, bool defaultValue, bool isMeta = false)
    {
        auto attributes = juce::AudioParameterBoolAttributes();

        if (isMeta)
            attributes = attributes.withMeta (true);

        params.push_back (std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID { id, 1 }, name, defaultValue, attributes));
    };

    auto addDivision = [&params] (const juce::String& id, const juce::String& name)
    {
        // 12 is the default index: 12 / 3 = 4 with no remainder, which is the plain "1/16".
        params.push_back (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { id, 1 }, name, getTempoDivisionChoices(), 12));
    };

    using namespace paramIds;

    addBool (bypass, "Bypass", false);
    addFloat (inputGain, "Input Gain", { -24.0f, 24.0f, 0.01f, 1.0f }, 0.0f, "dB");
    addFloat (outputGain, "Output Gain", { -24.0f, 24.0f, 0.01f, 1.0f }, 0.0f, "dB");
    addPercent (masterMix, "Master Mix", 100.0f);

    addBool (gateEnabled, "Gate Enabled", false);
    addBool (gateSync, "Gate Sync", true);
    // A skew below 1 gives the low end more of the control's travel: the midpoint is 0.05 + 19.95
    // * 0.5^(1 / 0.35), about 2.8 Hz, where a linear range would have about 10 Hz.
    addFloat (gateRateHz, "Gate Rate", { 0.05f, 20.0f, 0.001f, 0.35f }, 4.0f, "Hz");
    addDivision (gateDivision, "Gate Division");
    addPercent (gateDepth, "Gate Depth", 100.0f);
    addPercent (gateSmooth, "Gate Smooth", 25.0f);
    addPercent (gatePulseWidth, "Gate Pulse Width", 50.0f);
    addBool (gateAutoPan, "Gate Auto-Pan", false);
    addPercent (gateAutoPanAmount, "Auto-Pan Amount", 100.0f);
    addBool (gateSineShape, "Gate Sine", false);
    addBool (gateGatedEnabled, "Gate Chop", true);

    addBool (delayEnabled, "Delay Enabled", false);
    addBool (delaySync, "Delay Sync", true);
    addDivision (delayDivision, "Delay Division");
    // Skewed harder than the gate rate: the middle of the control is at about 398 ms, so times
    // below a tenth of the range get half the travel.
    addFloat (delayTimeMs, "Delay Time", { 1.0f, 4000.0f, 0.1f, 0.3f }, 350.0f, "ms");
    addPercent (delayFeedback, "Delay Feedback", 35.0f);
    addPercent (delayMix, "Delay Mix", 35.0f);
    addBool (delayPingPong, "Delay Ping-Pong", false);
    addBool (delayTapeMode, "Tape Delay Mode", false);
    addPercent (delayTapeWowFlutter, "Wow & Flutter", 30.0f);
    addPercent (delayTapeSaturation, "Tape Saturation", 35.0f);
    addFloat (delayHighCutHz, "Delay High Cut", { 500.0f, 20000.0f, 1.0f, 0.4f }, 9000.0f, "Hz");
    addFloat (delayLowCutHz, "Delay Low Cut", { 10.0f, 2000.0f, 1.0f, 0.4f }, 80.0f, "Hz");

    addBool (reverbEnabled, "Reverb Enabled", false, true);
    addPercent (reverbSize, "Reverb Size", 65.0f);
    addFloat (reverbDecay, "Reverb Decay", { 0.2f, 30.0f, 0.01f, 0.35f }, 3.5f, "s");
    addPercent (reverbDamping, "Reverb Damping", 45.0f);
    addFloat (reverbPreDelayMs, "Reverb Pre-Delay", { 0.0f, 250.0f, 0.1f, 1.0f }, 15.0f, "ms");
    addPercent (reverbModulation, "Reverb Modulation", 30.0f);
    addPercent (reverbMix, "Reverb Mix", 40.0f);

    addBool (shimmerEnabled, "Shimmer Enabled", false, true);
    addPercent (shimmerAmount, "Shimmer Amount", 50.0f);
    addPercent (shimmerCharacter, "Shimmer Character", 0.0f);
    addPercent (shimmerSpace, "Shimmer Space", 50.0f);
    addPercent (shimmerMix, "Shimmer Mix", 45.0f);
    addPercent (shimmerAirAmount, "Shimmer Air", 50.0f);

    // The parameters are held by unique_ptr, which cannot be copied, so move iterators hand each
    // one over to the layout; params is left with null pointers.
    return { std::make_move_iterator (params.begin()), std::make_move_iterator (params.end()) };
}
} // namespace velunor

/*
 * Compares the processor's parameter list with a hand-written table, so that a change of order,
 * identifier, range or default makes a test fail. Position links the pieces: entry i of the table
 * is checked against parameter i of a freshly built processor and against entry i of a list of
 * identifier constants. A new parameter therefore has to enter both lists at the place it takes in
 * the layout. The tempo division names are checked separately, as the full choice list and one at
 * a time.
 */
#include "core/ParameterLayout.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace velunor
{
namespace
{
    // Selects which JUCE parameter class the cast at the end of each row's check must find.
    enum class Kind { floating, boolean, choice };

    // One expected parameter in plain units, not the normalised 0 to 1 values that a host
    // exchanges. Switches use 0 to 1 with interval 1, and choices use the entry index, so 18
    // divisions give 0 to 17.
    struct Row
    {
        const char* id;
        Kind kind;
        const char* name;
        // A skew below 1 gives low values more of the normalised travel. For the gate rate, 0.05
        // to 20 at skew 0.35, a normalised 0.5 becomes 0.5^(1/0.35), about 0.138 of the span,
        // which is about 2.8 Hz where a linear range would give about 10.
        float min, max, interval, skew, defaultValue;
        const char* label;
        // Tells the host that changing this parameter may change others. It is true for the reverb
        // and shimmer switches only.
        bool meta;
    };

    constexpr auto F = Kind::floating;
    constexpr auto B = Kind::boolean;
    constexpr auto C = Kind::choice;

    // Every parameter as the host sees it, in host order.
    const Row table[] = {
        { "bypass", B, "Bypass", 0, 1, 1, 1, 0, "", false },
        { "inputGain", F, "Input Gain", -24, 24, 0.01f, 1, 0, "dB", false },
        { "outputGain", F, "Output Gain", -24, 24, 0.01f, 1, 0, "dB", false },
        { "masterMix", F, "Master Mix", 0, 100, 0.01f, 1, 100, "%", false },
        { "gateEnabled", B, "Gate Enabled", 0, 1, 1, 1, 0, "", false },
        { "gateSync", B, "Gate Sync", 0, 1, 1, 1, 1, "", false },
        { "gateRateHz", F, "Gate Rate", 0.05f, 20, 0.001f, 0.35f, 4, "Hz", false },
        { "gateDivision", C, "Gate Division", 0, 17, 1, 1, 12, "", false },
        { "gateDepth", F, "Gate Depth", 0, 100, 0.01f, 1, 100, "%", false },
        { "gateSmooth", F, "Gate Smooth", 0, 100, 0.01f, 1, 25, "%", false },
        { "gatePulseWidth", F, "Gate Pulse Width", 0, 100, 0.01f, 1, 50, "%", false },
        { "gateAutoPan", B, "Gate Auto-Pan", 0, 1, 1, 1, 0, "", false },
        { "gateAutoPanAmount", F, "Auto-Pan Amount", 0, 100, 0.01f, 1, 100, "%", false },
        { "gateSineShape", B, "Gate Sine", 0, 1, 1, 1, 0, "", false },
        { "gateGatedEnabled", B, "Gate Chop", 0, 1, 1, 1, 1, "", false },
        { "delayEnabled", B, "Delay Enabled", 0, 1, 1, 1, 0, "", false },
        { "delaySync", B, "Delay Sync", 0, 1, 1, 1, 1, "", false },
        { "delayDivision", C, "Delay Division", 0, 17, 1, 1, 12, "", false },
        { "delayTimeMs", F, "Delay Time", 1, 4000, 0.1f, 0.3f, 350, "ms", false },
        { "delayFeedback", F, "Delay Feedback", 0, 100, 0.01f, 1, 35, "%", false },
        { "delayMix", F, "Delay Mix", 0, 100, 0.01f, 1, 35, "%", false },
        { "delayPingPong", B, "Delay Ping-Pong", 0, 1, 1, 1, 0, "", false },
        { "delayTapeMode", B, "Tape Delay Mode", 0, 1, 1, 1, 0, "", false },
        { "delayTapeWowFlutter", F, "Wow & Flutter", 0, 100, 0.01f, 1, 30, "%", false },
        { "delayTapeSaturation", F, "Tape Saturation", 0, 100, 0.01f, 1, 35, "%", false },
        { "delayHighCutHz", F, "Delay High Cut", 500, 20000, 1, 0.4f, 9000, "Hz", false },
        { "delayLowCutHz", F, "Delay Low Cut", 10, 2000, 1, 0.4f, 80, "Hz", false },
        { "reverbEnabled", B, "Reverb Enabled", 0, 1, 1, 1, 0, "", true },
        { "reverbSize", F, "Reverb Size", 0, 100, 0.01f, 1, 65, "%", false },
        { "reverbDecay", F, "Reverb Decay", 0.2f, 30, 0.01f, 0.35f, 3.5f, "s", false },
        { "reverbDamping", F, "Reverb Damping", 0, 100, 0.01f, 1, 45, "%", false },
        { "reverbPreDelayMs", F, "Reverb Pre-Delay", 0, 250, 0.1f, 1, 15, "ms", false },
        { "reverbModulation", F, "Reverb Modulation", 0, 100, 0.01f, 1, 30, "%", false },
        { "reverbMix", F, "Reverb Mix", 0, 100, 0.01f, 1, 40, "%", false },
        { "shimmerEnabled", B, "Shimmer Enabled", 0, 1, 1, 1, 0, "", true },
        { "shimmerAmount", F, "Shimmer Amount", 0, 100, 0.01f, 1, 50, "%", false },
        { "shimmerCharacter", F, "Shimmer Character", 0, 100, 0.01f, 1, 0, "%", false },
        { "shimmerSpace", F, "Shimmer Space", 0, 100, 0.01f, 1, 50, "%", false },
        { "shimmerMix", F, "Shimmer Mix", 0, 100, 0.01f, 1, 45, "%", false },
        { "shimmerAirAmount", F, "Shimmer Air", 0, 100, 0.01f, 1, 50, "%", false },
    };
} // namespace

// A failed ASSERT leaves the whole test, while a failed EXPECT carries on, so one run can report
// several wrong fields over several rows.
TEST (ParameterLayout, EveryParameterMatchesTheTableInHostOrder)
{
    test::ProcessorFixture fixture;
    auto& params = fixture.processor.getParameters();
    // The sizes must agree before the loop starts, because the loop runs over the parameter list
    // and uses the same index into the table.
    ASSERT_EQ (params.size(), (int) std::size (table));
    ASSERT_EQ (params.size(), numParameters);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.id);

        // The list holds base class pointers, and the range and conversion calls below need
        // RangedAudioParameter. A parameter of another type gives null and ends the test before
        // the pointer is used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        // The argument is a maximum length. It exceeds the length of each name in the table, so
        // none is cut short.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_EQ (ranged->isMetaParameter(), row.meta);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (ranged->getVersionHint(), 1);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue is normalised, so it is mapped back to plain units before the
        // comparison. The tolerance absorbs float rounding on the way through the skewed range.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue, 1e-3);
        // A new processor must also start at its defaults, not merely report them.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), row.defaultValue, 1e-3);

        switch (row.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr); break;
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, getTempoDivisionChoices());
                // Both choice rows default to index 12. With three names per note, 12 is note 4
                // (12 / 3) with variant 0 (12 % 3), which is 1/16.
                EXPECT_EQ (choice->getCurrentChoiceName(), "1/16");
                break;
            }
        }

        // The shared constant of each identifier holds its own name.
        EXPECT_NE (fixture.processor.apvts.getParameter (row.id), nullptr);
    }
}

TEST (ParameterLayout, IdentifierConstantsHoldTheirOwnNames)
{
    // Must stay in table order, because the loop below pairs the two lists by index. A constant
    // holding another parameter's name shows up as a mismatch at its position.
    const juce::String* constants[] = {
        &paramIds::bypass, &paramIds::inputGain, &paramIds::outputGain, &paramIds::masterMix,
        &paramIds::gateEnabled, &paramIds::gateSync, &paramIds::gateRateHz, &paramIds::gateDivision,
        &paramIds::gateDepth, &paramIds::gateSmooth, &paramIds::gatePulseWidth, &paramIds::gateAutoPan,
        &paramIds::gateAutoPanAmount, &paramIds::gateSineShape, &paramIds::gateGatedEnabled,
        &paramIds::delayEnabled, &paramIds::delaySync, &paramIds::delayDivision, &paramIds::delayTimeMs,
        &paramIds::delayFeedback, &paramIds::delayMix, &paramIds::delayPingPong, &paramIds::delayTapeMode,
        &paramIds::delayTapeWowFlutter, &paramIds::delayTapeSaturation, &paramIds::delayHighCutHz,
        &paramIds::delayLowCutHz, &paramIds::reverbEnabled, &paramIds::reverbSize, &paramIds::reverbDecay,
        &paramIds::reverbDamping, &paramIds::reverbPreDelayMs, &paramIds::reverbModulation,
        &paramIds::reverbMix, &paramIds::shimmerEnabled, &paramIds::shimmerAmount,
        &paramIds::shimmerCharacter, &paramIds::shimmerSpace, &paramIds::shimmerMix,
        &paramIds::shimmerAirAmount,
    };

    ASSERT_EQ (std::size (constants), std::size (table));

    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (*constants[i], table[i].id);
}

// The list runs through the notes with a plain, a dotted and a triplet name for each, so the index
// is note * 3 + variant. For example, 1/8. is 3 * 3 + 1 = 10.
TEST (ParameterLayout, TempoDivisionNames)
{
    const auto choices = getTempoDivisionChoices();
    const juce::StringArray expected { "1/1", "1/1.", "1/1T", "1/2", "1/2.", "1/2T", "1/4", "1/4.", "1/4T",
                                       "1/8", "1/8.", "1/8T", "1/16", "1/16.", "1/16T", "1/32", "1/32.", "1/32T" };
    EXPECT_EQ (choices, expected);

    // The last three cases are out of range. An unknown variant adds no suffix, so note 0 with
    // variant 3 is 1/1, and an unknown note leaves the suffix alone, so note 6 with variant 1 is a
    // single dot.
    struct Case { int note, variant; const char* name; };
    const Case cases[] = {
        { 4, 0, "1/16" }, { 3, 1, "1/8." }, { 5, 2, "1/32T" }, { 0, 3, "1/1" }, { 6, 1, "." }, { -1, 2, "T" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getTempoDivisionName (c.note, c.variant), c.name) << c.note << "/" << c.variant;
}
} // namespace velunor

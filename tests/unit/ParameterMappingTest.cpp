/*
 * Checks which settings records, gain target and tempo the processor holds after parameters or the
 * play head change, not how anything sounds. The tests set parameters by ID on a ProcessorFixture,
 * let prepare or process carry them into the processor, and read the result through
 * ProcessorTestAccess. Both routes are covered: the division and gain tests set values before
 * prepare, while the shimmer test sets them afterwards and needs a processed block for them to
 * arrive. The table-driven tests build a new fixture for each case, so no value carries over.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace velunor
{
using test::ProcessorFixture;
using test::ProcessorTestAccess;

namespace
{
    // AudioBuffer leaves new samples undefined, so clear() is what makes this silence. The block
    // only serves to make the processor pick up changed parameters.
    juce::AudioBuffer<float> silentBlock() { juce::AudioBuffer<float> b (2, 32); b.clear(); return b; }
}

TEST (ParameterMapping, DefaultsGiveTheInitialRecords)
{
    ProcessorFixture f;
    f.prepare();
    const auto& gate = ProcessorTestAccess::gate (f.processor);
    const auto& delay = ProcessorTestAccess::delay (f.processor);
    const auto& reverb = ProcessorTestAccess::reverb (f.processor);
    const auto& shimmer = ProcessorTestAccess::shimmer (f.processor);
    // Default-constructed records are the reference, so a default changed in the parameters but
    // not in the struct, or the reverse, fails here.
    const GateSettings g;
    const DelaySettings d;
    const ReverbSettings r;

    EXPECT_EQ (gate.enabled, g.enabled);
    EXPECT_EQ (gate.sync, g.sync);
    EXPECT_FLOAT_EQ (gate.rateHz, g.rateHz);
    EXPECT_EQ (gate.divisionIndex, g.divisionIndex);
    EXPECT_EQ (gate.divisionModifier, g.divisionModifier);
    EXPECT_FLOAT_EQ (gate.depth, g.depth);
    EXPECT_FLOAT_EQ (gate.smooth, g.smooth);
    EXPECT_FLOAT_EQ (gate.pulseWidth, g.pulseWidth);
    EXPECT_EQ (gate.autoPan, g.autoPan);
    EXPECT_FLOAT_EQ (gate.autoPanAmount, g.autoPanAmount);
    EXPECT_EQ (gate.sineShape, g.sineShape);
    EXPECT_EQ (gate.gatedEnabled, g.gatedEnabled);

    EXPECT_EQ (delay.enabled, d.enabled);
    EXPECT_EQ (delay.sync, d.sync);
    EXPECT_EQ (delay.divisionIndex, d.divisionIndex);
    EXPECT_EQ (delay.divisionModifier, d.divisionModifier);
    EXPECT_FLOAT_EQ (delay.timeMs, d.timeMs);
    EXPECT_FLOAT_EQ (delay.feedback, d.feedback);
    EXPECT_FLOAT_EQ (delay.mix, d.mix);
    EXPECT_EQ (delay.pingPong, d.pingPong);
    EXPECT_EQ (delay.tapeMode, d.tapeMode);
    EXPECT_FLOAT_EQ (delay.wowFlutter, d.wowFlutter);
    EXPECT_FLOAT_EQ (delay.saturation, d.saturation);
    EXPECT_NEAR (delay.highCutHz, d.highCutHz, 1e-3f);
    EXPECT_FLOAT_EQ (delay.lowCutHz, d.lowCutHz);

    EXPECT_EQ (reverb.enabled, r.enabled);
    EXPECT_FLOAT_EQ (reverb.size, r.size);
    EXPECT_FLOAT_EQ (reverb.decaySeconds, r.decaySeconds);
    EXPECT_FLOAT_EQ (reverb.damping, r.damping);
    EXPECT_FLOAT_EQ (reverb.preDelayMs, r.preDelayMs);
    EXPECT_FLOAT_EQ (reverb.modulation, r.modulation);
    EXPECT_FLOAT_EQ (reverb.mix, r.mix);

    // At the default 50 % space the derived shimmer fields differ from the record's initial ones.
    EXPECT_FLOAT_EQ (shimmer.toneCutoffHz, 2000.0f);
    // With space at 0.5: size 0.5 + 0.5 just reaches its ceiling of 1, decay is 2 + 24 * 0.5 = 14
    // and damping is 0.45 * (1 - 0.5) = 0.225.
    EXPECT_FLOAT_EQ (shimmer.tankSize, 1.0f);
    EXPECT_FLOAT_EQ (shimmer.tankDecay, 14.0f);
    EXPECT_FLOAT_EQ (shimmer.tankDamping, 0.225f);
    EXPECT_FLOAT_EQ (shimmer.levelTracking, 0.5f);
    EXPECT_TRUE (shimmer.bloomEnabled);
    EXPECT_FLOAT_EQ (shimmer.lowCutHz, 80.0f);
    EXPECT_FLOAT_EQ (shimmer.highCutHz, 12000.0f);
    EXPECT_FLOAT_EQ (shimmer.air, 0.5f);
    EXPECT_FLOAT_EQ (shimmer.amount, 0.5f);
}

TEST (ParameterMapping, DivisionChoicesSplitIntoNoteAndModifier)
{
    struct Case { float index; int note, modifier; };
    // A choice index is note * 3 + modifier: 13 is note 4 with modifier 1, and the last choice,
    // 17, is note 5 with modifier 2.
    const Case cases[] = { { 0, 0, 0 }, { 1, 0, 1 }, { 2, 0, 2 }, { 12, 4, 0 }, { 13, 4, 1 }, { 17, 5, 2 }, { 9, 3, 0 } };

    for (const auto& c : cases)
    {
        ProcessorFixture f;
        f.set ("gateDivision", c.index);
        // The delay gets the opposite choice, so mixing up the two parameters would show: at index
        // 13 the gate holds 4 and 1, the delay (choice 4) 1 and 1.
        f.set ("delayDivision", 17.0f - c.index);
        f.prepare();
        EXPECT_EQ (ProcessorTestAccess::gate (f.processor).divisionIndex, c.note) << c.index;
        EXPECT_EQ (ProcessorTestAccess::gate (f.processor).divisionModifier, c.modifier) << c.index;

        const auto mirrored = (int) (17.0f - c.index);
        EXPECT_EQ (ProcessorTestAccess::delay (f.processor).divisionIndex, mirrored / 3);
        EXPECT_EQ (ProcessorTestAccess::delay (f.processor).divisionModifier, mirrored % 3);
    }
}

TEST (ParameterMapping, ShimmerCharacterAndSpaceDeriveTheEngineFields)
{
    struct Case { float character, space; float gains[4]; float cutoff, size, decay, damping, modulation; };
    // Character only scales the voice gains 1, 0.7, 0.5 and 0.35. Space, as x from 0 to 1, drives
    // the rest: cutoff 3500 - 3000x, size 0.5 + x held at 1, decay 2 + 24x, damping 0.45(1 - x),
    // modulation 0.3 + 0.5x. At 25 % that gives 2750, 0.75, 8, 0.3375 and 0.425.
    const Case cases[] = {
        { 0, 0, { 0, 0, 0, 0 }, 3500, 0.5f, 2, 0.45f, 0.3f },
        { 100, 100, { 1, 0.7f, 0.5f, 0.35f }, 500, 1, 26, 0, 0.8f },
        { 50, 25, { 0.5f, 0.35f, 0.25f, 0.175f }, 2750, 0.75f, 8, 0.3375f, 0.425f },
    };

    for (const auto& c : cases)
    {
        ProcessorFixture f;
        f.prepare();
        // Set after prepare on purpose: these values can reach the record only through the block
        // processed below.
        f.set ("shimmerCharacter", c.character);
        f.set ("shimmerSpace", c.space);
        auto block = silentBlock();
        f.process (block);

        const auto& s = ProcessorTestAccess::shimmer (f.processor);
        for (int v = 0; v < 4; ++v)
            EXPECT_NEAR (s.voiceGains[v], c.gains[v], 1e-6f);
        EXPECT_NEAR (s.toneCutoffHz, c.cutoff, 1e-3f);
        EXPECT_NEAR (s.tankSize, c.size, 1e-6f);
        EXPECT_NEAR (s.tankDecay, c.decay, 1e-4f);
        EXPECT_NEAR (s.tankDamping, c.damping, 1e-6f);
        EXPECT_NEAR (s.tankModulation, c.modulation, 1e-6f);
    }
}

TEST (ParameterMapping, GainsInDecibelsBecomeLinearTargets)
{
    struct Case { float dB, gain; };
    const Case cases[] = { { -24.0f, 0.0630957f }, { 0.0f, 1.0f }, { 24.0f, 15.848932f } };

    for (const auto& c : cases)
    {
        ProcessorFixture f;
        f.set ("inputGain", c.dB);
        f.prepare();
        // The tolerance scales with the gain, so -24 dB is held to the same relative precision as
        // +24 dB.
        EXPECT_NEAR (ProcessorTestAccess::inputGainTarget (f.processor), c.gain, c.gain * 1e-6f);
    }
}

TEST (ParameterMapping, HostTempoKeepsTheLastValidValue)
{
    ProcessorFixture f;
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 120.0);

    test::TestPlayHead head;
    f.processor.setPlayHead (&head);

    head.hasPosition = false;
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 120.0);

    head.hasPosition = true;
    // The lower limit is exclusive: exactly 1 BPM is refused just as 0.5 is, and the earlier 120
    // stays.
    head.bpm = 1.0;
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 120.0);
    head.bpm = 0.5;
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 120.0);

    head.bpm = 97.5;
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 97.5);

    // From here the value to keep is 97.5, which shows that a missing or invalid tempo falls back
    // to the last good one and not to 120.
    head.bpm = {};
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 97.5);
    head.bpm = -3.0;
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 97.5);

    // The processor keeps a raw pointer, and head is destroyed before f, so it must be detached
    // here. The last tempo outlives the play head.
    f.processor.setPlayHead (nullptr);
    EXPECT_DOUBLE_EQ (ProcessorTestAccess::hostBpm (f.processor), 97.5);
}
} // namespace velunor

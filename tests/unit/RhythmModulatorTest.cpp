/*
 * Runs RhythmModulator's gate, tremolo and auto-pan over constant or seeded-noise buffers and
 * compares the results with values worked out by formula. An input of constant 1 makes the output
 * the applied gain itself, so openings and panOf can read cycle starts and pan position straight
 * from the samples. freeRunning supplies prepared instances for process, which works in place and
 * carries phase, cycle count and pan from block to block, so blocks must be fed in time order.
 * withShape supplies unprepared instances for the functions that need only the settings.
 */
#include "dsp/RhythmModulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velunor
{
namespace
{
    // Several tests write sample counts as plain numbers that assume this rate, such as 24000 for
    // a 0.5 s cycle at 2 Hz, so a change here means reworking those as well.
    constexpr double rate = 48000.0;

    juce::AudioBuffer<float> constant (int channels, int length, float value = 1.0f)
    {
        juce::AudioBuffer<float> buffer (channels, length);

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, length);

        return buffer;
    }

    // The channels are filled one after the other from a single generator, so they differ from
    // each other, while the same arguments give the same samples again. Values lie from -1 up to
    // but not including 1.
    juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        juce::Random random (seed);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

        return buffer;
    }

    // A modulator prepared at 48 kHz running the gated pulse alone at a free rate.
    RhythmModulator freeRunning (float rateHz)
    {
        RhythmModulator gate;
        gate.prepare (rate);
        // process leaves the audio untouched while this is false, so it is set here rather than
        // left to the default. Depth, width, smoothing and pan amount are not set, and the
        // expected values in the tests below rely on their defaults.
        gate.settings.enabled = true;
        gate.settings.sync = false;
        gate.settings.rateHz = rateHz;
        return gate;
    }

    // The case tables fill this by position, so the order of the fields must not change: the three
    // floats would swap without a compile error.
    struct Shape { bool sine, gated; float depth, width, smooth; };

    // There is no prepare here, so the result serves the normaliser, pulse and shape queries,
    // which are worked out from the settings alone, and not process.
    RhythmModulator withShape (const Shape& shape)
    {
        RhythmModulator gate;
        gate.settings.sineShape = shape.sine;
        gate.settings.gatedEnabled = shape.gated;
        gate.settings.depth = shape.depth;
        gate.settings.pulseWidth = shape.width;
        gate.settings.smooth = shape.smooth;
        return gate;
    }

    // Sample indices at which a gated output opens: silent sample followed by a sounding one.
    std::vector<int> openings (const juce::AudioBuffer<float>& out)
    {
        std::vector<int> result;

        // Starts at 1 because each sample is compared with the one before it, so an output already
        // sounding at sample 0 is not counted. The exact test against 0 works because a closed
        // gate at full depth gives true zeros.
        for (int i = 1; i < out.getNumSamples(); ++i)
            if (out.getSample (0, i - 1) == 0.0f && out.getSample (0, i) != 0.0f)
                result.push_back (i);

        return result;
    }

    // The pan that produced a pair of side gains: 0 centre, -1 hard left, +1 hard right.
    double panOf (float leftGain, float rightGain)
    {
        // The side gains are the cosine and sine of an angle from 0 to a quarter turn, times a
        // common factor that atan2 cancels. Gains of 1 and 1 give half of that quarter turn and so
        // pan 0; sqrt 2 and 0 give angle 0 and so pan -1.
        return (std::atan2 ((double) rightGain, (double) leftGain) / (juce::MathConstants<double>::pi / 2.0) - 0.5) * 2.0;
    }
} // namespace

TEST (RhythmModulator, NormaliserBringsTheShapeToUnitRmsAtMostTenfold)
{
    struct Case { const char* name; Shape shape; float expected; };
    // The expected value is 1 over the RMS of the gain across a cycle, capped at 10. The
    // full-depth sine has mean square 0.375, hence 1.633. The default pulse has 0.424 of a cycle
    // fully open plus two linear edges worth 0.038 / 3 each, 0.4493 in all, hence 1.492. The thin
    // triangle has 0.02 / 3, which would give 12.2 and is cut to 10; width 0 is raised to 0.02 and
    // ends the same.
    const Case cases[] = {
        { "sine only", { true, false, 1.0f, 0.5f, 0.25f }, 1.633f },
        { "gated pulse, defaults", { false, true, 1.0f, 0.5f, 0.25f }, 1.492f },
        { "both", { true, true, 1.0f, 0.5f, 0.25f }, 2.482f },
        { "sine at depth 0", { true, false, 0.0f, 0.5f, 0.25f }, 1.0f },
        { "gated at depth 0", { false, true, 0.0f, 0.5f, 0.25f }, 1.0f },
        { "both at depth 0", { true, true, 0.0f, 0.5f, 0.25f }, 1.0f },
        { "neither", { false, false, 1.0f, 0.5f, 0.25f }, 1.0f },
        { "thin triangle", { false, true, 1.0f, 0.02f, 1.0f }, 10.0f },
        { "width below its limit", { false, true, 1.0f, 0.0f, 1.0f }, 10.0f },
        { "sine at half depth", { true, false, 0.5f, 0.5f, 0.25f }, 1.2978f }, // 0.75 - 0.25 cos: mean square 0.59375
    };

    for (const auto& c : cases)
        EXPECT_NEAR (withShape (c.shape).computeNormaliser(), c.expected, 1e-3f) << c.name;
}

TEST (RhythmModulator, PulseAndShapeAtChosenPhases)
{
    // pulse is the bare gate curve and ignores both depth and whether the gate is switched on,
    // which is why the tremolo rows still list pulse values. gain is what the enabled shapes make
    // of it: a closed pulse at depth 0.5 leaves 1 - 0.5 = 0.5.
    struct Case { const char* name; Shape shape; double phase; float pulse, gain; };
    const Case cases[] = {
        // Defaults: width 0.5, smooth 0.25, edges of 0.038 of a cycle.
        { "opens from 0", { false, true, 1.0f, 0.5f, 0.25f }, 0.0, 0.0f, 0.0f },
        { "half way up", { false, true, 1.0f, 0.5f, 0.25f }, 0.019, 0.5f, 0.5f },
        { "top of the rise", { false, true, 1.0f, 0.5f, 0.25f }, 0.038, 1.0f, 1.0f },
        { "open", { false, true, 1.0f, 0.5f, 0.25f }, 0.25, 1.0f, 1.0f },
        { "half way down", { false, true, 1.0f, 0.5f, 0.25f }, 0.481, 0.5f, 0.5f },
        { "closed at the width", { false, true, 1.0f, 0.5f, 0.25f }, 0.5, 0.0f, 0.0f },
        { "closed", { false, true, 1.0f, 0.5f, 0.25f }, 0.75, 0.0f, 0.0f },
        { "closed at half depth", { false, true, 0.5f, 0.5f, 0.25f }, 0.75, 0.0f, 0.5f },
        // Width limited to 0.98 and the shortest edge of 0.0005.
        { "width 0.99 acts as 0.98", { false, true, 1.0f, 0.99f, 0.0f }, 0.979, 1.0f, 1.0f },
        { "closed from 0.98", { false, true, 1.0f, 0.99f, 0.0f }, 0.98, 0.0f, 0.0f },
        { "negative smooth: shortest edge", { false, true, 1.0f, 0.5f, -1.0f }, 0.00025, 0.5f, 0.5f },
        { "width 0.01 acts as 0.02", { false, true, 1.0f, 0.01f, 1.0f }, 0.015, 0.5f, 0.5f },
        // Edges never overlap: width 0.1 with smooth 1 is a triangle 0.1 wide.
        { "triangle peak", { false, true, 1.0f, 0.1f, 1.0f }, 0.05, 1.0f, 1.0f },
        { "triangle rise", { false, true, 1.0f, 0.1f, 1.0f }, 0.025, 0.5f, 0.5f },
        { "triangle fall", { false, true, 1.0f, 0.1f, 1.0f }, 0.075, 0.5f, 0.5f },
        // Tremolo: lowest (1 - depth) at the start of the cycle, 1 halfway.
        { "tremolo start", { true, false, 1.0f, 0.5f, 0.25f }, 0.0, 0.0f, 0.0f },
        { "tremolo quarter", { true, false, 1.0f, 0.5f, 0.25f }, 0.25, 1.0f, 0.5f },
        { "tremolo half", { true, false, 1.0f, 0.5f, 0.25f }, 0.5, 0.0f, 1.0f },
        { "tremolo start at depth 0.6", { true, false, 0.6f, 0.5f, 0.25f }, 0.0, 0.0f, 0.4f },
        { "both: tremolo times pulse", { true, true, 1.0f, 0.5f, 0.25f }, 0.25, 1.0f, 0.5f },
        { "both, pulse closed", { true, true, 1.0f, 0.5f, 0.25f }, 0.75, 0.0f, 0.0f },
        { "both at depth 0", { true, true, 0.0f, 0.5f, 0.25f }, 0.75, 0.0f, 1.0f },
        { "neither", { false, false, 1.0f, 0.5f, 0.25f }, 0.75, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto gate = withShape (c.shape);
        EXPECT_NEAR (gate.pulseAt (c.phase), c.pulse, 1e-4f) << c.name;
        EXPECT_NEAR (gate.shapeAt (c.phase), c.gain, 1e-4f) << c.name;
    }

    // The argument is in cycles, not radians. The start must be exactly 0, while the peak may be
    // off by a few rounding steps.
    EXPECT_EQ (raisedCosine (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (raisedCosine (0.5f), 1.0f);
}

TEST (RhythmModulator, GateAt2HzOpensTheFirstHalfOfEachCycleSampleBySample)
{
    // Gate only, depth 1, width 0.5, smooth 0.25: rise over the first 0.038 of the 0.5 s cycle,
    // flat at the normaliser 1.492, fall over the last 0.038 before the half, then silence.
    auto gate = freeRunning (2.0f);
    auto out = constant (1, 72000); // three cycles

    // 480 divides 72000 exactly, so no shorter last block has to be handled; another length would
    // need the limit that the tempo test below applies.
    for (int start = 0; start < out.getNumSamples(); start += 480)
    {
        // Refers to a stretch of out without copying it, so process writes its result straight
        // into the buffer that is checked afterwards.
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 1, start, 480);
        gate.process (block, 120.0);
    }

    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        const auto x = std::fmod (i / 24000.0, 1.0);
        // The ideal pulse with linear edges, where 0.462 is 0.5 - 0.038. Sample 456 has x = 0.019,
        // so the pulse is 0.5 and the expected output 0.746.
        const auto pulse = x < 0.038 ? x / 0.038 : (x >= 0.5 ? 0.0 : (x > 0.462 ? (0.5 - x) / 0.038 : 1.0));
        const auto y = out.getSample (0, i);

        // The margin sends only the boundary sample itself, such as i = 12000 with x exactly 0.5,
        // to the tolerant branch, because rounding in the running phase may put it on either side.
        // Later samples must be exactly 0.
        if (x >= 0.5 + 1e-9)
            ASSERT_EQ (y, 0.0f) << "sample " << i << " must be silent";
        else
            ASSERT_NEAR (y, 1.492 * pulse, 2e-3) << "sample " << i;
    }

    // The normaliser's point: over whole cycles the level equals the input's.
    EXPECT_NEAR (out.getRMSLevel (0, 0, out.getNumSamples()), 1.0f, 1e-3f);
}

TEST (RhythmModulator, CyclesLastTheTempoDivisionOrTheFreePeriod)
{
    struct Case { const char* name; bool sync; double bpm; int index, modifier; float rateHz; double seconds; };
    // A missing or negative tempo counts as 120 bpm. Modifier 1 lengthens the division by 1.5 and
    // 2 shortens it to two thirds: a triplet 1/8 at 90 bpm lasts 0.222 s, or 10666.67 samples. The
    // 4 Hz in the synced rows would give 0.25 s, which none of them expects, so using the free
    // rate by mistake shows up.
    const Case cases[] = {
        { "1/16 at 120 bpm", true, 120.0, 4, 0, 4.0f, 0.125 },
        { "1/16 without a tempo", true, 0.0, 4, 0, 4.0f, 0.125 },
        { "1/16 at a negative tempo", true, -30.0, 4, 0, 4.0f, 0.125 },
        { "1/16 at 100 bpm", true, 100.0, 4, 0, 4.0f, 0.15 },
        { "triplet 1/8 at 90 bpm", true, 90.0, 3, 2, 4.0f, 0.5 * (60.0 / 90.0) * 2.0 / 3.0 },
        { "dotted 1/32 at 140 bpm", true, 140.0, 5, 1, 4.0f, 0.125 * (60.0 / 140.0) * 1.5 },
        { "free 2 Hz, tempo ignored", false, 100.0, 4, 0, 2.0f, 0.5 },
        { "free 20 Hz", false, 120.0, 4, 0, 20.0f, 0.05 },
    };

    for (const auto& c : cases)
    {
        auto gate = freeRunning (c.rateHz);
        gate.settings.sync = c.sync;
        gate.settings.divisionIndex = c.index;
        gate.settings.divisionModifier = c.modifier;

        auto out = constant (1, 96000);

        for (int start = 0; start < out.getNumSamples(); start += 512)
        {
            // 96000 is not a multiple of 512, so the last block is cut to the 256 samples that
            // remain.
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 1, start, std::min (512, out.getNumSamples() - start));
            gate.process (block, c.bpm);
        }

        // Each cycle opens one sample after its start (the pulse is 0 at phase 0).
        const auto opened = openings (out);
        // Must stop the test on failure: front() on an empty vector is undefined, and with a
        // single opening the loop below would compare nothing.
        ASSERT_GE (opened.size(), 2u) << c.name;
        EXPECT_EQ (opened.front(), 1) << c.name;

        // Each opening is measured from the start of the run, not from the one before, so a small
        // error in the period adds up and is caught. One sample of tolerance covers periods that
        // are not whole numbers of samples.
        for (size_t k = 1; k < opened.size(); ++k)
            EXPECT_NEAR (opened[k], 1.0 + (double) k * c.seconds * rate, 1.0) << c.name << ", cycle " << k;
    }

    // Rates below 0.01 Hz (out of the parameter's range) count as 0.01 Hz, a 100 s cycle.
    for (const auto rateHz : { 0.0f, -4.0f, 0.001f })
    {
        auto gate = freeRunning (rateHz);
        auto out = constant (1, 48000);
        gate.process (out, 120.0);
        EXPECT_NEAR (gate.phase, 0.01, 1e-9) << rateHz << " Hz";
    }
}

TEST (RhythmModulator, DisabledLeavesAudioBitIdenticalAndThePatternResumes)
{
    // Auto-pan adds a glide and a side that alternates with the cycle count, so the pause has to
    // preserve more than the phase.
    auto settle = [] (RhythmModulator& g)
    {
        g.settings.sineShape = true;
        g.settings.autoPan = true;
        g.settings.autoPanAmount = 0.8f;
    };

    auto interrupted = freeRunning (3.0f);
    auto reference = freeRunning (3.0f);
    settle (interrupted);
    settle (reference);

    // 30 blocks of 700 are 21000 samples, and a 3 Hz cycle takes 16000, so the pause comes 0.3125
    // into the second cycle, with the gate open and the pan still gliding.
    for (int block = 0; block < 30; ++block)
    {
        auto a = noise (2, 700, block);
        auto b = a;
        interrupted.process (a, 120.0);
        reference.process (b, 120.0);
    }

    // Disabled for a while: the audio is untouched and the phase, count and pan stand still.
    const auto phase = interrupted.phase;
    const auto count = interrupted.cycleCount;
    const auto pan = interrupted.panPosition;
    interrupted.settings.enabled = false;

    // The reference is not fed during these blocks, so it stands for a run without a pause.
    for (int block = 0; block < 5; ++block)
    {
        auto a = noise (2, 700, 100 + block);
        const auto input = a;
        interrupted.process (a, 120.0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 700; ++i)
                ASSERT_EQ (a.getSample (ch, i), input.getSample (ch, i));
    }

    EXPECT_EQ (interrupted.phase, phase);
    EXPECT_EQ (interrupted.cycleCount, count);
    EXPECT_EQ (interrupted.panPosition, pan);

    // Enabled again, it continues exactly as if the pause had not happened.
    interrupted.settings.enabled = true;

    // Another 21000 samples carry both past the start of a new cycle, so a lost cycle count would
    // show as a throw to the wrong side.
    for (int block = 0; block < 30; ++block)
    {
        auto a = noise (2, 700, 200 + block);
        auto b = a;
        interrupted.process (a, 120.0);
        reference.process (b, 120.0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 700; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block;
    }
}

TEST (RhythmModulator, WithoutShapeOrDepthTheAudioPassesWhileThePhaseRuns)
{
    struct Case { const char* name; bool sine, gated; float depth; };
    const Case cases[] = {
        { "neither shape", false, false, 1.0f },
        { "gated at depth 0", false, true, 0.0f },
        { "sine at depth 0", true, false, 0.0f },
        { "both at depth 0", true, true, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto gate = freeRunning (5.0f);
        gate.settings.sineShape = c.sine;
        gate.settings.gatedEnabled = c.gated;
        gate.settings.depth = c.depth;

        auto buffer = noise (2, 4800, 7);
        const auto input = buffer;
        // The comparison below is exact, so the whole gain, normaliser included, has to be 1 and
        // not merely close to it.
        gate.process (buffer, 120.0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4800; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << c.name;

        EXPECT_NEAR (gate.phase, 0.5, 1e-9) << c.name; // 0.1 s at 5 Hz
    }
}

TEST (RhythmModulator, AutoPanThrowsAlternateCyclesToOppositeSidesWithItsGlide)
{
    // Neither shape on, so the output of a constant input is the pair of side gains itself.
    struct Case { const char* name; bool sync; float rateHz; int index, modifier; double bpm; double tau; };
    // tau is 12 % of the period but at least 5 ms. The triplet 1/32 at 200 bpm lasts 0.125 x 0.3 x
    // 2/3 = 0.025 s, whose 12 % would be 3 ms, so the lower limit applies.
    const Case cases[] = {
        { "1 Hz: 12 % of the period", false, 1.0f, 4, 0, 120.0, 0.12 },
        { "20 Hz: 12 % of the period", false, 20.0f, 4, 0, 120.0, 0.006 },
        { "triplet 1/32 at 200 bpm: at least 5 ms", true, 4.0f, 5, 2, 200.0, 0.005 },
    };

    for (const auto& c : cases)
    {
        auto gate = freeRunning (c.rateHz);
        gate.settings.gatedEnabled = false;
        gate.settings.autoPan = true;
        gate.settings.sync = c.sync;
        gate.settings.divisionIndex = c.index;
        gate.settings.divisionModifier = c.modifier;

        // The fixed 0.025 s belongs to the one synced row; another synced row would need its own
        // period here.
        const auto period = c.sync ? 0.025 : 1.0 / c.rateHz;
        const auto cycle = (int) std::lround (period * rate);
        auto out = constant (2, 2 * cycle);
        gate.process (out, c.bpm);

        int crossed = -1;

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto l = out.getSample (0, i), r = out.getSample (1, i);
            // The gains are sqrt 2 times a cosine and a sine, so their squares add up to 2 at
            // every pan position and the centre gives 1 on each side.
            ASSERT_NEAR (l * l + r * r, 2.0f, 1e-5f) << c.name << ": equal power, sample " << i;

            if (crossed < 0 && panOf (l, r) <= -(1.0 - std::exp (-1.0)))
                crossed = i;
        }

        // The first cycle (count 0) goes left, within one time constant by 1 - 1/e of the way ...
        EXPECT_NEAR (crossed + 1, c.tau * rate, 3.0) << c.name;

        // ... and the glide of that time constant carries it towards hard left, then the second
        // cycle towards hard right.
        const auto perCycle = std::exp (-cycle / (c.tau * rate));
        // In each cycle the distance to the target shrinks by the factor perCycle. For the 5 ms
        // row that is exp (-5) = 0.0067: the first cycle runs from 0 to -0.9933, and the second
        // starts there and reaches 0.9866.
        const auto endOfFirst = -(1.0 - perCycle);
        const auto endOfSecond = 1.0 - (1.0 - endOfFirst) * perCycle;
        // The last sample of a cycle is the one to read, since the next one already glides towards
        // the other side.
        EXPECT_NEAR (panOf (out.getSample (0, cycle - 1), out.getSample (1, cycle - 1)), endOfFirst, 2e-3) << c.name;
        EXPECT_NEAR (panOf (out.getSample (0, 2 * cycle - 1), out.getSample (1, 2 * cycle - 1)), endOfSecond, 2e-3) << c.name;
        EXPECT_GT (out.getSample (0, cycle - 1), 1.4f) << c.name << ": left towards sqrt 2";
        EXPECT_GT (out.getSample (1, 2 * cycle - 1), 1.4f) << c.name << ": right towards sqrt 2";
    }

    // A smaller amount throws less far: at 50 % the pan settles at -0.5.
    auto half = freeRunning (1.0f);
    half.settings.gatedEnabled = false;
    half.settings.autoPan = true;
    half.settings.autoPanAmount = 0.5f;
    // 40000 samples stay inside the first 48000-sample cycle, so the pan heads left throughout.
    // They span 6.9 time constants, which leaves it about 0.0005 short of -0.5.
    auto out = constant (2, 40000);
    half.process (out, 120.0);
    EXPECT_NEAR (panOf (out.getSample (0, 39999), out.getSample (1, 39999)), -0.5, 1e-3);
    EXPECT_NEAR (half.panPosition, -0.5f, 1e-3f);

    // Switched off, the pan glides back to the centre with the same time constant, and both
    // sides get unity gain at once.
    const auto before = (double) half.panPosition;
    half.settings.autoPan = false;
    auto centred = constant (2, 40000);
    half.process (centred, 120.0);
    EXPECT_NEAR (half.panPosition, before * std::exp (-40000.0 / (0.12 * rate)), 1e-5);
    // Unity at the very first sample shows that the gains do not follow the returning glide: at
    // pan -0.5 the left side would still get about 1.31 and the right 0.54.
    EXPECT_EQ (centred.getSample (0, 0), 1.0f);
    EXPECT_EQ (centred.getSample (1, 0), 1.0f);
}

TEST (RhythmModulator, AutoPanOnMonoOnlyAppliesTheGain)
{
    for (const auto autoPan : { false, true })
    {
        auto gate = freeRunning (3.0f);
        gate.settings.sineShape = true;
        gate.settings.autoPan = autoPan;
        auto buffer = noise (1, 48000, 21);
        gate.process (buffer, 120.0);

        auto plain = freeRunning (3.0f);
        plain.settings.sineShape = true;
        auto expected = noise (1, 48000, 21);
        plain.process (expected, 120.0);

        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (buffer.getSample (0, i), expected.getSample (0, i)) << "auto-pan " << autoPan;

        // With one channel the pan does not even glide, although several cycles have passed with
        // auto-pan on.
        EXPECT_EQ (gate.panPosition, 0.0f);
    }
}
} // namespace velunor

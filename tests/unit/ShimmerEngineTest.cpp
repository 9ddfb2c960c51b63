#include "dsp/ShimmerEngine.h"
#include "support/ProcessorFixture.h"
#include "support/ShimmerTestSettings.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velunor
{
using test::shimmerSettings;

namespace
{
    std::unique_ptr<ShimmerEngine> makeEngine (double sampleRate, const ShimmerSettings& settings)
    {
        auto engine = std::make_unique<ShimmerEngine>();
        engine->prepare (sampleRate);
        engine->settings = settings;
        return engine;
    }

    // Runs the input through the engine in blocks of blockSize, as the processor would.
    juce::AudioBuffer<float> run (ShimmerEngine& engine, juce::AudioBuffer<float>& input, int blockSize)
    {
        // The processor flushes denormals for the whole block; so does this host.
        juce::ScopedNoDenormals noDenormals;
        const auto channels = input.getNumChannels();
        juce::AudioBuffer<float> output (channels, input.getNumSamples());

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), channels, start, length);
            juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), channels, start, length);
            engine.process (in, out);
        }

        return output;
    }

    juce::AudioBuffer<float> noise (int channels, int samples, juce::int64 seed, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        test::fillNoise (buffer, seed, amplitude);
        return buffer;
    }

    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    // Peak level in dB, relative to the peak at the input frequency, within 1.5 % of each
    // multiple of it (wide enough for the 7-cent detune and the vibrato), in the last 16384
    // samples of the left output after three seconds of a steady sine at -20 dBFS.
    struct PitchProfile { float octaveDown, octaveUp, third, fifth; };

    PitchProfile measurePitch (float amount, float character)
    {
        constexpr double rate = 48000.0;
        constexpr float frequency = 440.0f;
        constexpr int order = 14, size = 1 << order, total = 3 * (int) rate;

        auto engine = makeEngine (rate, shimmerSettings (amount, character, 0.2f, 0.0f));
        juce::AudioBuffer<float> input (2, total);

        for (int i = 0; i < total; ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, i, 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        const auto output = run (*engine, input, 512);

        std::vector<float> spectrum (2 * size, 0.0f);
        std::copy_n (output.getReadPointer (0) + total - size, size, spectrum.begin());
        juce::dsp::WindowingFunction<float> (size, juce::dsp::WindowingFunction<float>::hann, false)
            .multiplyWithWindowingTable (spectrum.data(), size);
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());

        auto peakAt = [&spectrum] (float multiple)
        {
            const auto f = multiple * frequency;
            const auto lo = (int) std::floor (f * 0.985f * size / rate);
            const auto hi = (int) std::ceil (f * 1.015f * size / rate);
            return *std::max_element (spectrum.begin() + lo, spectrum.begin() + hi + 1);
        };

        const auto reference = peakAt (1.0f);
        auto relative = [&] (float multiple) { return juce::Decibels::gainToDecibels (peakAt (multiple) / reference, -300.0f); };
        return { relative (0.5f), relative (2.0f), relative (3.0f), relative (5.0f) };
    }

    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                if (std::memcmp (a.getReadPointer (ch) + i, b.getReadPointer (ch) + i, sizeof (float)) != 0)
                    return i;

        return -1;
    }
} // namespace

TEST (ShimmerEngine, LatencyIsHalfTheLongestLeftGrainWindow)
{
    struct Case { double rate; int latency; };
    const Case cases[] = { { 44100.0, 1775 }, { 48000.0, 1932 }, { 96000.0, 3864 }, { 192000.0, 7728 } };

    auto engine = std::make_unique<ShimmerEngine>();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        engine->prepare (c.rate);
        EXPECT_EQ (engine->latencySamples, c.latency);
        engine->reset();
        EXPECT_EQ (engine->latencySamples, c.latency);

        // The processor reports the same figure to the host.
        test::ProcessorFixture f;
        f.prepare (c.rate, 512);
        EXPECT_EQ (f.processor.getLatencySamples(), c.latency);
    }
}

TEST (ShimmerEngine, PrepareSpreadsEveryGrainWindowAndSetsTheDetectorRest)
{
    struct Case { double rate; float windowBase; int hold; float cascadeCutoff; };
    const Case cases[] = { { 44100.0, 3087.0f, 1323, 8379.0f }, { 48000.0, 3360.0f, 1440, 9000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto engine = std::make_unique<ShimmerEngine>();
        engine->prepare (c.rate);

        EXPECT_FLOAT_EQ (engine->windowBase, c.windowBase);
        EXPECT_FLOAT_EQ (engine->voicesL[6].window, 1.15f * c.windowBase);
        EXPECT_FLOAT_EQ (engine->cascade3L[1].window, 1.31f * c.windowBase);
        EXPECT_EQ (engine->transientHoldSamples, c.hold);

        for (auto* bank : { engine->voicesL.data(), engine->voicesR.data() })
            for (int i = 0; i < 8; ++i)
                for (int h = 0; h < 4; ++h)
                    ASSERT_DOUBLE_EQ (bank[i].readHeads[h], 0.25 * h * bank[i].window) << i << ":" << h;

        // The cascade low-passes sit at 0.19 x fs, but never above 9 kHz.
        const auto expectedPole = std::exp (-2.0 * juce::MathConstants<double>::pi * c.cascadeCutoff / c.rate);
        EXPECT_NEAR (engine->cascadeLowpass[0].b1, expectedPole, 1e-6);
    }
}

TEST (ShimmerEngine, SameBlocksGiveBitIdenticalOutputAndPrepareRestartsIt)
{
    const auto settings = shimmerSettings (0.8f, 0.6f, 0.7f, 0.8f);
    auto first = makeEngine (48000.0, settings);
    auto second = makeEngine (48000.0, settings);

    // The stereo tank has no direct path: the first sound leaves it after its pre-delay and its
    // shortest line, 142 ms at this size.
    auto input = noise (2, 12000, 11);
    const auto a = run (*first, input, 256);
    const auto b = run (*second, input, 256);
    EXPECT_TRUE (identical (a, b));
    EXPECT_GT (a.getRMSLevel (0, 8000, 4000), 0.001f);

    // A further prepare brings back every phase and seed; a reset alone does not.
    auto other = noise (2, 3000, 12);
    run (*first, other, 512);
    first->prepare (48000.0);
    EXPECT_TRUE (identical (run (*first, input, 256), a));

    run (*first, other, 512);
    first->reset();
    EXPECT_FALSE (identical (run (*first, input, 256), a));
}

TEST (ShimmerEngine, WithoutAirTheOutputDoesNotDependOnTheBlockSplit)
{
    // The air equaliser follows the glow only at block starts, so only air 0 is split-proof.
    // Four blocks of 4096: the loop's first sound needs over 6000 samples to leave the tank.
    const auto settings = shimmerSettings (0.9f, 1.0f, 0.8f, 0.0f);
    auto input = noise (2, 4 * 4096, 21, 0.1f);

    // Loud attacks fire the transient detector inside blocks.
    for (const auto start : { 2000, 9000 })
        for (int i = start; i < start + 100; ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, i, 0.95f * (i % 2 == 0 ? 1.0f : -1.0f));

    auto whole = makeEngine (48000.0, settings);
    const auto reference = run (*whole, input, 4096);
    EXPECT_GT (reference.getRMSLevel (1, 3 * 4096, 4096), 0.001f);

    for (const auto blockSize : { 1, 37, 512 })
    {
        SCOPED_TRACE (blockSize);
        auto split = makeEngine (48000.0, settings);
        const auto output = run (*split, input, blockSize);
        EXPECT_EQ (firstDifference (output, reference), -1);
    }
}

TEST (ShimmerEngine, DisabledBlocksAreSilentAndMoveNoState)
{
    auto settings = shimmerSettings (0.7f, 0.5f, 0.6f, 0.7f);
    auto paused = makeEngine (48000.0, settings);
    auto straight = makeEngine (48000.0, settings);

    // Long enough after the pause for everything the loop carries to reach the output.
    auto before = noise (2, 12000, 31);
    auto after = noise (2, 24000, 32);
    run (*paused, before, 512);
    run (*straight, before, 512);

    paused->settings.enabled = false;

    for (const auto length : { 512, 0, 77 })
    {
        auto in = noise (2, length, 33 + length);
        juce::AudioBuffer<float> out (2, length);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), 0.25f, length);

        paused->process (in, out);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (out.getMagnitude (ch, 0, length), 0.0f);
    }

    paused->settings.enabled = true;
    EXPECT_TRUE (identical (run (*paused, after, 512), run (*straight, after, 512)));
}

TEST (ShimmerEngine, SilenceAfterResetIsExactlyZero)
{
    auto engine = makeEngine (48000.0, shimmerSettings (1.0f, 1.0f, 1.0f, 1.0f));
    auto loud = noise (2, 8000, 41, 0.9f);
    run (*engine, loud, 512);

    // Long enough for anything left in a line or filter to come round the loop and out.
    engine->reset();
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    const auto output = run (*engine, silence, 512);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (output.getMagnitude (ch, 0, 24000), 0.0f);
}

TEST (ShimmerEngine, MonoWritesChannelZeroOnlyAndStereoSidesDiffer)
{
    auto engine = makeEngine (48000.0, shimmerSettings (0.6f, 0.5f, 0.5f, 0.5f));
    constexpr int length = 12000; // past the stereo tank's first arrival
    auto mono = noise (1, length, 51);
    juce::AudioBuffer<float> out (2, length);
    juce::FloatVectorOperations::fill (out.getWritePointer (0), 0.25f, length);
    juce::FloatVectorOperations::fill (out.getWritePointer (1), 0.25f, length);
    engine->process (mono, out);

    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_GT (out.getRMSLevel (0, length - 4000, 4000), 0.001f);

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (out.getSample (1, i), 0.25f) << i;

    // Identical input channels: the two paths differ in windows, seeds, taps and diffusers.
    auto stereoEngine = makeEngine (48000.0, shimmerSettings (0.6f, 0.5f, 0.5f, 0.5f));
    juce::AudioBuffer<float> dual (2, length);
    dual.copyFrom (0, 0, mono, 0, 0, length);
    dual.copyFrom (1, 0, mono, 0, 0, length);
    const auto output = run (*stereoEngine, dual, 512);

    float difference = 0.0f;
    for (int i = 0; i < length; ++i)
        difference = std::max (difference, std::abs (output.getSample (0, i) - output.getSample (1, i)));

    EXPECT_GT (difference, 0.01f);
}
TEST (ShimmerEngine, ATransientRestartsEveryGrainAndTheDetectorRestsFor30ms)
{
    auto engine = makeEngine (48000.0, shimmerSettings (0.5f, 0.5f, 0.5f, 0.5f));
    const auto hold = engine->transientHoldSamples; // 1440 at 48 kHz

    auto feed = [&engine] (float value, int length)
    {
        juce::AudioBuffer<float> in (2, length), out (2, length);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), value, length);
        engine->process (in, out);
    };

    feed (0.0f, 4800);
    EXPECT_EQ (engine->transientHoldCounter, 0);
    const auto driftedHead = engine->voicesL[0].readHeads[0];

    // A full-scale step fires at its first sample: every head restarts from its quarter of the
    // window (then moves by one step, an octave up: one sample) and the rest begins.
    feed (1.0f, 1);
    EXPECT_EQ (engine->transientHoldCounter, hold);
    EXPECT_NE (engine->voicesL[0].readHeads[0], driftedHead);
    EXPECT_NEAR (engine->voicesL[0].readHeads[1], 0.25 * engine->voicesL[0].window - 1.0, 0.01);
    EXPECT_NEAR (engine->cascade3R[1].readHeads[2], 0.5 * engine->cascade3R[1].window - 1.0, 0.01);

    // A second step 20 ms later does not fire; the rest simply runs down.
    feed (0.0f, 959);
    feed (1.0f, 1);
    EXPECT_EQ (engine->transientHoldCounter, hold - 960);

    // Once the 30 ms are over, a new step fires again.
    feed (0.0f, 4800);
    EXPECT_EQ (engine->transientHoldCounter, 0);
    feed (1.0f, 1);
    EXPECT_EQ (engine->transientHoldCounter, hold);
}

TEST (ShimmerEngine, VoicesWithoutWeightAndAnIdleAirPathStandStill)
{
    struct Case { const char* name; float amount, character, air; bool downRuns, harmonicsRun, airRuns; };
    const Case cases[] = {
        { "amount 0.3, character 0, air 0", 0.3f, 0.0f, 0.0f, false, false, false },
        { "amount 0.36, character 0.5, air 0.2", 0.36f, 0.5f, 0.2f, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = makeEngine (48000.0, shimmerSettings (c.amount, c.character, 0.5f, c.air));
        const auto before = engine->voicesL;
        const auto cascadeBefore = engine->cascade1R[0].lfoPhase;
        const auto airBefore = engine->airDiffusersL[0].lfoPhase;
        const auto airTankBefore = engine->airTank.phaseA[3];

        auto input = noise (2, 12000, 71);
        run (*engine, input, 512);

        for (size_t j = 0; j < 8; ++j)
        {
            const auto runs = j < 2 || (j < 4 ? c.downRuns : c.harmonicsRun);
            EXPECT_EQ (engine->voicesL[j].lfoPhase != before[j].lfoPhase, runs) << j;
            EXPECT_EQ (engine->voicesL[j].line.writeIndex != before[j].line.writeIndex, runs) << j;
        }

        // The cascade always runs, and the glow follows the output with or without air.
        EXPECT_NE (engine->cascade1R[0].lfoPhase, cascadeBefore);
        EXPECT_GT (engine->glow, 0.0f);
        EXPECT_EQ (engine->airDiffusersL[0].lfoPhase != airBefore, c.airRuns);
        EXPECT_EQ (engine->airTank.phaseA[3] != airTankBefore, c.airRuns);
    }
}

TEST (ShimmerEngine, AnEmptyBlockStillFollowsTheSettings)
{
    auto engine = makeEngine (48000.0, shimmerSettings (0.5f, 0.0f, 0.5f, 0.5f));
    engine->settings.toneCutoffHz = 1000.0f;
    engine->settings.lowCutHz = 200.0f;
    engine->settings.tankSize = 0.0f;
    engine->settings.amount = 1.0f;

    juce::AudioBuffer<float> in (2, 0), out (2, 0);
    engine->process (in, out);

    EXPECT_NEAR (engine->toneLowpassR.b1, std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0), 1e-6);
    EXPECT_NEAR (engine->outputHighpassL.coeff, std::exp (-2.0 * juce::MathConstants<double>::pi * 200.0 / 48000.0), 1e-6);
    EXPECT_FLOAT_EQ (engine->stereoTank.sizeScale, 0.55f);
    EXPECT_FLOAT_EQ (engine->airTank.sizeScale, 0.35f);
    EXPECT_FLOAT_EQ (engine->diffusersR[7].gain, 0.68f);
}

TEST (ShimmerEngine, ASteadySineGrowsOctavesAndWithCharacterItsHarmonics)
{
    // Amount 0.3 keeps the octave-down voices silent (they start above 0.35); 0.8 brings them in.
    const auto low = measurePitch (0.3f, 0.0f);
    const auto high = measurePitch (0.8f, 0.0f);
    const auto rich = measurePitch (0.8f, 1.0f);

    EXPECT_GT (low.octaveUp, -30.0f);
    EXPECT_LT (low.octaveDown, -60.0f);
    EXPECT_GT (high.octaveUp, -30.0f);
    EXPECT_GT (high.octaveDown, -30.0f);

    // A steady sine already has a little 3x and 5x (the transient softener's gain ripples with
    // the waveform); the character voices add clearly more.
    EXPECT_GT (rich.third, -35.0f);
    EXPECT_GT (rich.fifth, -35.0f);
    EXPECT_GT (rich.third - high.third, 8.0f);
    EXPECT_GT (rich.fifth - high.fifth, 8.0f);
}

// Ten simulated minutes of full-scale noise at every knob fully up, then silence. The main path
// cannot exceed 7 x 8 = 56: each stereo-tank line holds a tanh (below 1) through a low-pass and
// a DC blocker (gain sums 1 and below 2), the tank output sums 0.5 + 0.5 + 1 such lines (below
// 8 after the output high-pass), and the normaliser N and the low-band limiter only lower it.
// The air path is linear and decaying apart from its tanh-bounded feedback; the test demands
// that together they stay under the main path's own ceiling. Measured peaks stay below 2.
TEST (ShimmerEngineSoak, TenMinutesOfFullScaleNoiseStayBoundedAndThenDecay)
{
   #if defined(__SANITIZE_ADDRESS__)
    // Several times slower under the sanitizers, which look for memory faults, not long-term
    // stability: two minutes there.
    constexpr int noiseSeconds = 120;
   #else
    constexpr int noiseSeconds = 600;
   #endif
    constexpr int silenceSeconds = 30;
    constexpr double rate = 48000.0;
    constexpr int second = (int) rate;
    constexpr float bound = 56.0f;

    auto engine = makeEngine (rate, shimmerSettings (1.0f, 1.0f, 1.0f, 1.0f));
    juce::AudioBuffer<float> input (2, second);
    juce::Random random (61);
    float peak = 0.0f, lastNoiseRms = 0.0f, lastSilenceRms = 0.0f;

    for (int s = 0; s < noiseSeconds + silenceSeconds; ++s)
    {
        const auto noisy = s < noiseSeconds;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < second; ++i)
                input.setSample (ch, i, noisy ? 2.0f * random.nextFloat() - 1.0f : 0.0f);

        const auto output = run (*engine, input, 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* samples = output.getReadPointer (ch);

            for (int i = 0; i < second; ++i)
            {
                // NaN fails this comparison as well.
                if (! (std::abs (samples[i]) <= bound))
                    FAIL() << "second " << s << " channel " << ch << " sample " << i << ": " << samples[i];
            }

            peak = std::max (peak, output.getMagnitude (ch, 0, second));
        }

        (noisy ? lastNoiseRms : lastSilenceRms) = output.getRMSLevel (0, 0, second);
    }

    RecordProperty ("peak", juce::String (peak).toStdString());
    EXPECT_GT (lastNoiseRms, 0.05f);
    EXPECT_LT (lastSilenceRms, lastNoiseRms * 0.001f); // at least 60 dB down after 30 s
}
} // namespace velunor

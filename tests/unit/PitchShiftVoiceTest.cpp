/*
 * Tests a pitch shifter that reads a delay line through four moving heads, spread evenly over a
 * window. A head moves by 1 - ratio samples per input sample and wraps at the window ends, where
 * optional jitter shifts its landing point by a random amount. The tests check head positions and
 * random draws directly, then compare block processing with single samples, and finally measure
 * the pitch of a sine. Random state is compared by drawing one more number from the voice and from
 * a reference generator, which agree only if both have drawn equally often.
 */
#include "dsp/PitchShiftVoice.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <vector>

namespace velunor
{
namespace
{
    constexpr double rate = 48000.0;

    // A plain voice: no vibrato, no jitter, heads spread over a 3200-sample window.
    PitchShiftVoice makePlainVoice()
    {
        PitchShiftVoice voice;
        voice.line.prepare (rate, 0.35f);
        voice.window = 3200.0f;
        voice.random.setSeed (99);
        // Has to follow the window, since the heads are placed a quarter of it apart: 0, 800, 1600
        // and 2400.
        voice.resetHeads();
        return voice;
    }

    // Set up as the shimmer engine sets up its first cascade voice at 48 kHz.
    PitchShiftVoice makeCascadeVoice (juce::int64 seed)
    {
        PitchShiftVoice voice;
        // The window base is 0.07 s, or 3360 samples, and is used at factor 1. The values after it
        // are the LFO rate in Hz, its starting phase, the seed and the pair index, which selects
        // the vibrato depth.
        configureVoice (voice, rate, (float) (0.07 * rate), 1.0f, 0.103f, 0.8, seed, 0);
        voice.resetHeads();
        return voice;
    }
} // namespace

TEST (PitchShiftVoice, HeadsSweepAtTheRatioAndWrapAtTheWindowEnds)
{
    struct Case
    {
        // start0 replaces the position of head 0 only, so the others keep their even spacing. A
        // head wraps below 0 or on reaching the window: at ratio 3, 400 steps of -2 take head 1
        // from 800 to exactly 0, where it stays, and head 0 from 0 to -800, which wraps to 2400.
        double ratio, start0;
        int steps;
        double heads[4];
    };
    const Case cases[] = {
        { 1.0, 0.0, 1000, { 0, 800, 1600, 2400 } },           // still
        { 2.0, 0.0, 1, { 3199, 799, 1599, 2399 } },           // down by 1, head 0 wraps at the bottom
        { 2.0, 0.0, 801, { 2399, 3199, 799, 1599 } },         // head 1 wraps too
        { 2.0, 0.5, 1, { 3199.5, 799, 1599, 2399 } },         // 0.5 steps to -0.5 and wraps to window - 0.5
        { 0.5, 0.0, 1, { 0.5, 800.5, 1600.5, 2400.5 } },      // up by 0.5
        { 0.5, 0.0, 1600, { 800, 1600, 2400, 0 } },           // head 3 wraps at the top
        { 3.0, 0.0, 400, { 2400, 0, 800, 1600 } },            // down by 2
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ratio) + " ratio, " + juce::String (c.steps) + " steps");
        auto voice = makePlainVoice();
        voice.readHeads[0] = c.start0;

        for (int i = 0; i < c.steps; ++i)
            voice.processSample (0.1f, c.ratio);

        for (int h = 0; h < 4; ++h)
            EXPECT_NEAR (voice.readHeads[h], c.heads[h], 1e-9) << h;

        // Without jitter no random number is drawn.
        EXPECT_EQ (voice.random.nextInt(), juce::Random (99).nextInt());
    }
}

TEST (PitchShiftVoice, JitterDrawsOncePerWrapAndStaysInsideTheWindow)
{
    // Ratio 2 for 801 samples wraps head 0 once and head 1 once: two draws.
    auto voice = makePlainVoice();
    // Head 0 wraps on the first sample and lands no lower than 3199 - 200 = 2999. The 800 samples
    // left cannot bring it down to a second wrap, so the number of draws does not depend on the
    // jitter.
    voice.jitter = 200.0f;

    for (int i = 0; i < 801; ++i)
    {
        voice.processSample (0.0f, 2.0);

        // The upper limit lies just under the window, because a head at the window itself would
        // have to wrap.
        for (const auto h : voice.readHeads)
            ASSERT_TRUE (h >= 0.0 && h <= voice.window - 0.001) << i << " " << h;
    }

    juce::Random reference (99);
    reference.nextDouble();
    reference.nextDouble();
    EXPECT_EQ (voice.random.nextInt(), reference.nextInt());

    // A wrap the jitter pushes outside the window stops at its edge.
    auto edge = makePlainVoice();
    edge.jitter = 5000.0f;
    edge.readHeads[0] = 0.5;
    edge.random.setSeed (1);
    // Maps a draw from 0 to 1 onto -5000 to 5000. The head steps from 0.5 to -0.5 and wraps to
    // 3199.5 before the offset is added, so a draw of 0.9 (+4000) would stop at 3199.999 and one
    // of 0.1 (-4000) at 0.
    const auto offset = 2.0 * juce::Random (1).nextDouble() * 5000.0 - 5000.0;
    edge.processSample (0.0f, 2.0);
    EXPECT_DOUBLE_EQ (edge.readHeads[0], juce::jlimit (0.0, 3199.999, 3199.5 + offset));
}

TEST (PitchShiftVoice, RunsOfAnyLengthGiveTheSamplesOfOneSampleAtATime)
{
    // A run takes its heads, reads and writes in passes, with shortcuts where no head can reach a
    // window end and no read can hear the pass's own writes; a sample at a time takes none of
    // them. A short window and a fast ratio make heads wrap, jitter and meet the ends often.
    struct Case
    {
        double ratio;
        float windowFactor;
        int restartEvery;
    };
    // The factor scales the 3360-sample window. At 0.05 it is 168 samples, as large as the jitter
    // at 48 kHz, and with a step of -2 a head crosses it in 84 samples.
    const Case cases[] = { { 2.0081154, 1.0f, 0 }, { 0.5, 1.0f, 0 }, { 9.0, 0.2f, 0 }, { 3.0, 0.05f, 0 },
                           { 1.9919173967790895, 1.0f, 997 }, { 5.0, 0.1f, 211 } };
    // Run lengths repeat in this order, so head wraps and restarts fall at changing places within
    // a run, at its edges as well as inside.
    const int runLengths[] = { 1, 7, 64, 65, 200, 13, 128 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ratio) + " ratio, window x " + juce::String (c.windowFactor));
        PitchShiftVoice single, runs;

        for (auto* voice : { &single, &runs })
        {
            configureVoice (*voice, rate, (float) (0.07 * rate), c.windowFactor, 0.103f, 0.8, 1686833, 1);
            voice->resetHeads();
        }

        juce::Random noise (5);
        std::vector<float> input (20000);
        std::vector<char> restarts (input.size(), 0);

        for (size_t i = 0; i < input.size(); ++i)
        {
            input[i] = noise.nextFloat() * 2.0f - 1.0f;
            // The test for a positive interval comes first, as it keeps the modulo from dividing
            // by zero when a case has no restarts.
            restarts[i] = c.restartEvery > 0 && i % (size_t) c.restartEvery == 5 ? 1 : 0;
        }

        std::vector<float> expected (input.size()), actual (input.size());

        for (size_t i = 0; i < input.size(); ++i)
        {
            if (restarts[i] != 0)
                single.resetHeads();

            expected[i] = single.processSample (input[i], c.ratio);
        }

        // Has to hold the longest entry of runLengths, which is 200.
        bool flags[256];

        for (size_t start = 0, r = 0; start < input.size(); ++r)
        {
            const auto n = std::min ((size_t) runLengths[r % std::size (runLengths)], input.size() - start);

            for (size_t i = 0; i < n; ++i)
                flags[i] = restarts[start + i] != 0;

            // A set flag must act like the resetHeads call in the loop above, before the sample at
            // that index is processed.
            runs.processRun (input.data() + start, actual.data() + start, (int) n, c.ratio, flags);
            start += n;
        }

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (actual[i], expected[i]) << "sample " << i;

        for (int h = 0; h < 4; ++h)
            EXPECT_EQ (runs.readHeads[h], single.readHeads[h]) << h;

        // Equal samples could still hide an extra draw at the very end, so the generators must
        // match as well.
        EXPECT_EQ (runs.random.nextInt(), single.random.nextInt());
    }
}

TEST (PitchShiftVoice, SineComesOutAtRatioTimesItsFrequency)
{
    constexpr int order = 15;
    constexpr int size = 1 << order;
    const double inputHz = 440.0;

    for (const auto ratio : { 2.0, 0.5, 3.0 })
    {
        SCOPED_TRACE (ratio);
        auto voice = makeCascadeVoice (1686833);
        // The frequency-only transform works in place and needs room for twice its size.
        std::vector<float> data ((size_t) size * 2, 0.0f);
        // Skips 16800 samples, the length of the delay line, so that the spectrum holds no
        // start-up silence.
        const int settle = (int) (0.35 * rate);

        for (int i = 0; i < settle + size; ++i)
        {
            const auto y = voice.processSample ((float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * inputHz * i / rate)), ratio);

            if (i >= settle)
                data[(size_t) (i - settle)] = y;
        }

        // The window is left unnormalised, as only the peak position and an energy ratio are read
        // from the spectrum.
        juce::dsp::WindowingFunction<float> hann ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
        hann.multiplyWithWindowingTable (data.data(), (size_t) size);
        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());

        const auto binHz = rate / size;
        int peak = 1;
        double total = 0.0, nearTarget = 0.0;
        const auto target = inputHz * ratio;

        for (int bin = 1; bin < size / 2; ++bin)
        {
            const auto energy = (double) data[(size_t) bin] * data[(size_t) bin];
            total += energy;

            if (std::abs (bin * binHz - target) < 0.03 * target)
                nearTarget += energy;

            if (data[(size_t) bin] > data[(size_t) peak])
                peak = bin;
        }

        std::cout << "[ measured ] ratio " << ratio << ": peak " << peak * binHz << " Hz (expected " << target
                  << "), " << 100.0 * nearTarget / total << " % of the energy within 3 %\n";
        // Allows half a percent plus one bin of about 1.46 Hz. For ratio 2 that is roughly 5.9 Hz
        // around 880 Hz.
        EXPECT_NEAR (peak * binHz, target, 0.005 * target + binHz);
        EXPECT_GT (nearTarget / total, 0.5);
    }
}

TEST (PitchShiftVoice, SameSeedGivesTheSameOutput)
{
    auto a = makeCascadeVoice (4321961);
    auto b = makeCascadeVoice (4321961);
    auto other = makeCascadeVoice (4329880);
    juce::Random input (2);
    bool differs = false;

    for (int i = 0; i < 48000; ++i)
    {
        const auto x = input.nextFloat() - 0.5f;
        const auto ya = a.processSample (x, 2.0081154);
        ASSERT_EQ (ya, b.processSample (x, 2.0081154)) << i;
        // Once a difference is found, the short circuit stops feeding the third voice, which no
        // longer matters.
        differs = differs || ya != other.processSample (x, 2.0081154);
    }

    // The seed matters: the jitter is what sets the two apart.
    EXPECT_TRUE (differs);
}

TEST (PitchShiftVoice, ConfigureVoiceFollowsTheEngineRate)
{
    // The first and last cases share a pair index and expect the same vibrato at different rates,
    // so the depth must follow the index and not the rate.
    struct Case { double sampleRate; int pairIndex; float vibrato; };
    const Case cases[] = { { 44100.0, 0, 0.0024f }, { 48000.0, 1, 0.00275f }, { 96000.0, 0, 0.0024f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        PitchShiftVoice voice;
        const auto windowBase = (float) (0.07 * c.sampleRate);
        configureVoice (voice, c.sampleRate, windowBase, 1.16f, 0.177f, 2.9, 1752370, c.pairIndex);

        // The line holds 0.35 s plus 4 samples, which is 16804 at 48 kHz.
        EXPECT_EQ (voice.line.buffer.getNumSamples(), (int) std::ceil (0.35 * c.sampleRate) + 4);
        EXPECT_FLOAT_EQ (voice.window, 1.16f * windowBase);
        EXPECT_FLOAT_EQ (voice.vibratoDepth, c.vibrato);
        EXPECT_DOUBLE_EQ (voice.lfoPhase, 2.9);
        // The increment is in radians per sample, so multiplying by the rate gives 2 pi times the
        // LFO frequency.
        EXPECT_NEAR (voice.lfoIncrement * c.sampleRate, 0.177 * juce::MathConstants<double>::twoPi, 1e-6);
        EXPECT_FLOAT_EQ (voice.jitter, (float) (0.0035 * c.sampleRate));
        // configureVoice must seed the generator without drawing from it.
        EXPECT_EQ (voice.random.nextInt(), juce::Random (1752370).nextInt());
    }
}
} // namespace velunor

/*
 * Checks the delay stage by comparing its output with results worked out separately: impulses and
 * noise whose echoes must land on known samples, and closed formulas for filter gain, saturation
 * and glide. The tests start from a prepared, wet-only stage with feedback and filters off, change
 * the settings under test, then stream a buffer through it in place, block by block. The stage
 * keeps its echoes, filter states, smoothed times and oscillator phases between blocks, so the
 * order of the runs on one stage matters. Many comparisons demand exact floats, which hold because
 * those delays are whole numbers of samples.
 */
#include "dsp/DelayStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace velunor
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // An enabled delay with a free time, no feedback, only the wet signal and both cuts off, so
    // that each test turns on just what it measures.
    DelayStage makeDelay (double sampleRate, float timeMs)
    {
        DelayStage delay;
        delay.prepare (sampleRate);
        delay.settings.enabled = true;
        delay.settings.sync = false;
        delay.settings.timeMs = timeMs;
        delay.settings.feedback = 0.0f;
        delay.settings.mix = 1.0f;
        delay.settings.highCutHz = 0.0f;
        delay.settings.lowCutHz = 0.0f;
        return delay;
    }

    // Runs the stage over the buffer in host-sized blocks.
    void run (DelayStage& delay, juce::AudioBuffer<float>& buffer, double bpm = 120.0, int blockSize = 512)
    {
        // The stage sees the buffer as one continuous stream, with its state carried from block to
        // block. Calling this again on the same stage continues that stream rather than starting a
        // new one.
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            // The last block is cut to what remains: 1000 samples at a block size of 512 run as
            // 512 and then 488.
            const auto length = std::min (blockSize, buffer.getNumSamples() - start);
            // This buffer only refers to the caller's samples from start onwards, so process
            // writes its output straight into the caller's buffer and nothing has to be copied
            // back.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            delay.process (block, bpm);
        }
    }

    // The same single sample is set on every channel and all else is zero, so any other sample in
    // the output comes from the stage. The position must lie inside the length.
    juce::AudioBuffer<float> impulse (int channels, int length, float amplitude = 1.0f, int at = 0)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();

        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, at, amplitude);

        return buffer;
    }

    // A negative activeLength fills the whole buffer; otherwise only the first activeLength
    // samples hold noise and the rest is silence in which echoes can be heard. Both channels draw
    // from one generator in turn, so they differ from each other, while the same seed and lengths
    // give the same noise again.
    juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed, int activeLength = -1)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();
        juce::Random random (seed);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < (activeLength < 0 ? length : activeLength); ++i)
                buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

        return buffer;
    }

    // Silence has no finite level: an RMS of zero gives minus infinity, so the range must contain
    // signal.
    double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        return 20.0 * std::log10 ((double) buffer.getRMSLevel (channel, start, length));
    }
} // namespace

TEST (DelayStage, AnEchoArrivesAfterExactlySampleRateTimesTheTime)
{
    // The last field is the sample where the echo must land. Free rows ignore index and modifier:
    // 48000 x 0.35 s = 16800. Synced rows ignore timeMs, whose 350 ms would land elsewhere: a
    // dotted eighth at 90 bpm lasts 0.5 s, or 22050 samples at 44.1 kHz. A tempo of 0 counts as
    // 120 bpm, and both kinds share the upper limit, 7.95 s x 48000 = 381600.
    struct Case { const char* name; double rate; bool sync; double bpm; int index, modifier; float timeMs; int samples; };
    const Case cases[] = {
        { "free 350 ms", 48000.0, false, 120.0, 4, 0, 350.0f, 16800 },
        { "free 350 ms at 44.1 kHz", 44100.0, false, 120.0, 4, 0, 350.0f, 15435 },
        { "free 1 ms", 48000.0, false, 120.0, 4, 0, 1.0f, 48 },
        { "free 0.2 ms is limited to 1 ms", 48000.0, false, 120.0, 4, 0, 0.2f, 48 },
        { "free 0 ms is limited to 1 ms", 48000.0, false, 120.0, 4, 0, 0.0f, 48 },
        { "free -50 ms is limited to 1 ms", 48000.0, false, 120.0, 4, 0, -50.0f, 48 },
        { "free 9 s is limited to 7.95 s", 48000.0, false, 120.0, 4, 0, 9000.0f, 381600 },
        { "1/4 at 120 bpm", 48000.0, true, 120.0, 2, 0, 350.0f, 24000 },
        { "1/4 at 100 bpm", 48000.0, true, 100.0, 2, 0, 350.0f, 28800 },
        { "1/4 without a tempo", 48000.0, true, 0.0, 2, 0, 350.0f, 24000 },
        { "1/16 at 120 bpm", 48000.0, true, 120.0, 4, 0, 350.0f, 6000 },
        { "dotted 1/8 at 90 bpm", 44100.0, true, 90.0, 3, 1, 350.0f, 22050 },
        { "dotted whole at 30 bpm (12 s) is limited to 7.95 s", 48000.0, true, 30.0, 0, 1, 350.0f, 381600 },
    };

    for (const auto& c : cases)
    {
        for (const auto channels : { 1, 2 })
        {
            auto delay = makeDelay (c.rate, c.timeMs);
            delay.settings.sync = c.sync;
            delay.settings.divisionIndex = c.index;
            delay.settings.divisionModifier = c.modifier;

            // The 200 samples past the echo show that nothing follows it, and a late echo would
            // still fall inside the buffer.
            auto buffer = impulse (channels, c.samples + 200);
            run (delay, buffer, c.bpm, 4096);

            // Every sample is compared exactly, so the echo may not be spread over its neighbours
            // by interpolation, and the dry impulse at sample 0 must be gone at full mix.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), i == c.samples ? 1.0f : 0.0f)
                        << c.name << ", " << channels << " channel(s), channel " << ch << ", sample " << i;
        }
    }
}

// The gains are cos and sin of mix x a quarter turn, so their squares add up to 1. A mix of 0.3 is
// 27 degrees, giving about 0.891 dry and 0.454 wet.
TEST (DelayStage, MixIsEqualPowerBetweenInputAndTap)
{
    struct Case { float mix; float dry, wet; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f },
        { 0.5f, 0.70710678f, 0.70710678f },
        { 1.0f, 0.0f, 1.0f },
        { 0.3f, (float) std::cos (0.3 * twoPi / 4.0), (float) std::sin (0.3 * twoPi / 4.0) },
        { -0.5f, 1.0f, 0.0f },  // limited to 0..1
        { 1.7f, 0.0f, 1.0f },
    };
    constexpr int delaySamples = 480;

    for (const auto& c : cases)
    {
        auto delay = makeDelay (48000.0, 10.0f);
        delay.settings.mix = c.mix;
        // The stage works in place, so the untouched input is kept to build the expected output
        // from.
        const auto input = noise (2, 4000, 5);
        auto buffer = input;
        run (delay, buffer);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // The first 480 samples, 10 ms at 48 kHz, hear an empty delay line, so only the
                // dry part is expected there.
                const auto tap = i >= delaySamples ? input.getSample (ch, i - delaySamples) : 0.0f;
                const auto expected = c.dry * input.getSample (ch, i) + c.wet * tap;

                if (c.dry == 0.0f || c.wet == 0.0f) // the ends are exact: nothing of the other side leaks
                    ASSERT_EQ (buffer.getSample (ch, i), expected) << "mix " << c.mix << ", sample " << i;
                else
                    ASSERT_NEAR (buffer.getSample (ch, i), expected, 1e-6f) << "mix " << c.mix << ", sample " << i;
            }
        }
    }
}

TEST (DelayStage, WithoutFeedbackThereIsOneUnfilteredEcho)
{
    // Whatever the cuts and the saturation: they act only on what is fed back.
    struct Case { const char* name; bool pingPong, tape; float highCut, lowCut; };
    // In the 500 / 2000 Hz rows the high cut lies below the low cut, so no band passes both
    // unharmed. If the filters touched the first echo, the exact comparison would fail.
    const Case cases[] = {
        { "steep cuts", false, false, 500.0f, 2000.0f },
        { "tape, full saturation", false, true, 9000.0f, 80.0f },
        { "ping-pong: the mono sum on the left only", true, true, 500.0f, 2000.0f },
    };
    constexpr int delaySamples = 4800;

    for (const auto& c : cases)
    {
        auto delay = makeDelay (48000.0, 100.0f);
        delay.settings.pingPong = c.pingPong;
        delay.settings.tapeMode = c.tape;
        // Tape mode would otherwise move the read time, and the echo would no longer sit on a
        // whole sample.
        delay.settings.wowFlutter = 0.0f;
        delay.settings.saturation = 1.0f;
        delay.settings.highCutHz = c.highCut;
        delay.settings.lowCutHz = c.lowCut;

        // Only the first 1000 samples carry noise. The silence up to 20000 covers the places of
        // the second, third and fourth repeat at 9600, 14400 and 19200, so a stray repeat would
        // show.
        const auto input = noise (2, 20000, 6, 1000);
        auto buffer = input;
        run (delay, buffer);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto j = i - delaySamples;
            const auto inL = j >= 0 ? input.getSample (0, j) : 0.0f;
            const auto inR = j >= 0 ? input.getSample (1, j) : 0.0f;
            // Ping-pong feeds half the sum of both inputs into the left line. The right side would
            // get its first echo through the feedback, which is 0 here, so it stays silent.
            ASSERT_EQ (buffer.getSample (0, i), c.pingPong ? (inL + inR) * 0.5f : inL) << c.name << ", sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), c.pingPong ? 0.0f : inR) << c.name << ", sample " << i;
        }
    }
}

TEST (DelayStage, EachRepeatFallsByTheFeedbackGain)
{
    struct Case { double rate; float feedback, highCut, lowCut; };
    const Case cases[] = {
        { 48000.0, 0.25f, 0.0f, 0.0f },
        { 48000.0, 0.5f, 0.0f, 0.0f },
        { 48000.0, 0.9f, 0.0f, 0.0f },
        { 48000.0, 1.0f, 0.0f, 0.0f },
        { 32000.0, 0.5f, 20000.0f, 0.0f }, // a high cut above half the rate leaves the feedback unfiltered
    };

    for (const auto& c : cases)
    {
        auto delay = makeDelay (c.rate, 50.0f);
        delay.settings.feedback = c.feedback;
        delay.settings.highCutHz = c.highCut;
        delay.settings.lowCutHz = c.lowCut;

        // The echo spacing in samples: 2400 at 48 kHz and 1600 at 32 kHz. Rounding rather than
        // truncating keeps a product just under a whole number from losing a sample.
        const auto n = (int) std::lround (0.05 * c.rate);
        auto buffer = impulse (2, 8 * n + 10);
        run (delay, buffer);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = 1; k <= 8; ++k)
            {
                // Echo k has been through the feedback k - 1 times. At 0.5 the first stands at 0
                // dB, the second at -6.02 dB and the eighth at about -42.1 dB; at 1.0 all stay at
                // 0 dB. An echo of the wrong sign also fails, since its logarithm is not a number.
                const auto echoDb = 20.0 * std::log10 ((double) buffer.getSample (ch, k * n));
                EXPECT_NEAR (echoDb, (k - 1) * 20.0 * std::log10 ((double) c.feedback), 1e-4)
                    << "feedback " << c.feedback << " at " << c.rate << " Hz, echo " << k;
                EXPECT_NEAR (buffer.getMagnitude (ch, (k - 1) * n + 1, n - 1), 0.0f, 1e-7f) << "nothing between echoes";
            }
        }
    }
}

TEST (DelayStage, EachRepeatPassesTheCutFiltersOnceMore)
{
    // A tone burst outside the passband: the first echo is the burst itself, every further one
    // lower by the filter's gain at the tone, |H| in dB per repeat.
    struct Case { float highCut, lowCut; double tone; };
    const Case cases[] = {
        { 1000.0f, 0.0f, 5000.0 },  // high cut
        { 9000.0f, 0.0f, 15000.0 },
        { 0.0f, 2000.0f, 200.0 },   // low cut
        { 0.0f, 500.0f, 100.0 },
        { 1000.0f, 500.0f, 3000.0 }, // both in series
    };
    constexpr double rate = 48000.0;
    // At 48 kHz the burst lasts 50 ms and the repeats come 200 ms apart, so each has 150 ms to
    // ring out before the next one starts.
    constexpr int burst = 2400, spacing = 9600;

    for (const auto& c : cases)
    {
        auto delay = makeDelay (rate, 200.0f);
        // With unity feedback, the filters alone account for the loss from one repeat to the next.
        delay.settings.feedback = 1.0f;
        delay.settings.highCutHz = c.highCut;
        delay.settings.lowCutHz = c.lowCut;

        juce::AudioBuffer<float> buffer (1, 5 * spacing);
        buffer.clear();

        for (int i = 0; i < burst; ++i)
            buffer.setSample (0, i, (float) (0.5 * std::sin (twoPi * c.tone * i / rate)));

        const auto input = buffer;
        run (delay, buffer);

        for (int i = 0; i < burst; ++i)
            ASSERT_EQ (buffer.getSample (0, spacing + i), input.getSample (0, i)) << "the first echo is unfiltered";

        // A delay of one sample as a complex number at the tone's frequency. Putting it into a
        // filter's transfer function gives the filter's response to this tone.
        const auto z1 = std::polar (1.0, -twoPi * c.tone / rate);
        auto gain = 1.0;

        if (c.highCut > 0.0f)
        {
            // The one-pole low-pass y = (1 - e) x + e y1, with y1 the previous output. For a 1000
            // Hz cut and a 5000 Hz tone e is about 0.877 and the gain about 0.2, so each repeat
            // falls by about 14 dB.
            const auto e = std::exp (-twoPi * c.highCut / rate);
            gain *= std::abs ((1.0 - e) / (1.0 - e * z1));
        }

        if (c.lowCut > 0.0f)
        {
            // The matching one-pole high-pass, which blocks a constant signal because 1 - z1 is
            // zero at 0 Hz. Its gain multiplies the one above, as the filters run in series.
            const auto e = std::exp (-twoPi * c.lowCut / rate);
            gain *= std::abs (e * (1.0 - z1) / (1.0 - e * z1));
        }

        const auto perRepeatDb = 20.0 * std::log10 (gain);
        // Only the middle half of the burst is measured, away from the filter transients at its
        // ends. Its 1200 samples hold a whole number of half cycles of every tone in the table, so
        // the phase shift of the filters does not alter the RMS.
        const auto firstDb = rmsDb (buffer, 0, spacing + burst / 4, burst / 2);

        for (int k = 2; k <= 4; ++k)
            EXPECT_NEAR (rmsDb (buffer, 0, k * spacing + burst / 4, burst / 2) - firstDb, (k - 1) * perRepeatDb, 0.05)
                << c.highCut << " Hz high cut, " << c.lowCut << " Hz low cut, " << c.tone << " Hz tone, echo " << k;
    }
}

TEST (DelayStage, TapeSaturationLimitsWhatIsFedBack)
{
    // Each repeat is tanh (drive x previous) / drive with drive = 6 x saturation + 1: unity for
    // small signals, never above 1 / drive. Without tape mode the saturation does nothing.
    struct Case { bool tape; float saturation, amplitude; };
    // Full saturation means drive 7: an impulse of 1 repeats at about 0.143, then 0.109. The 0.001
    // row stays in the nearly straight part of tanh, where repeats hardly change, and the last row
    // shows that saturation needs tape mode.
    const Case cases[] = {
        { true, 1.0f, 1.0f }, { true, 0.0f, 1.0f }, { true, 0.35f, 0.8f }, { true, 1.0f, 0.001f }, { false, 1.0f, 1.0f },
    };
    constexpr int n = 480;

    for (const auto& c : cases)
    {
        auto delay = makeDelay (48000.0, 10.0f);
        delay.settings.feedback = 1.0f;
        delay.settings.tapeMode = c.tape;
        delay.settings.wowFlutter = 0.0f;
        delay.settings.saturation = c.saturation;

        auto buffer = impulse (2, 6 * n + 1, c.amplitude);
        run (delay, buffer);

        const auto drive = 6.0 * c.saturation + 1.0;
        auto expected = (double) c.amplitude;

        for (int k = 1; k <= 6; ++k)
        {
            // The tolerance scales with the amplitude, so the quiet row is held to the same
            // relative accuracy as the loud ones.
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (buffer.getSample (ch, k * n), expected, 1e-6 * c.amplitude)
                    << "tape " << c.tape << ", saturation " << c.saturation << ", echo " << k;

            // Advanced only after the comparison, because the first echo is the plain input and
            // echo k has been saturated k - 1 times.
            expected = c.tape ? std::tanh (drive * expected) / drive : expected;
        }
    }
}

TEST (DelayStage, PingPongAlternatesLeftAndRight)
{
    // Whichever side the input comes from, the mono sum enters the left line: the first echo
    // sounds left, the second right, and so on, each lower by the feedback.
    for (const auto inputChannel : { 0, 1 })
    {
        auto delay = makeDelay (48000.0, 100.0f);
        delay.settings.feedback = 0.5f;
        delay.settings.pingPong = true;

        constexpr int n = 4800;
        juce::AudioBuffer<float> buffer (2, 6 * n + 1);
        buffer.clear();
        buffer.setSample (inputChannel, 0, 1.0f);
        run (delay, buffer);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto k = i / n;
            const auto isEcho = i > 0 && i % n == 0;
            // Odd echoes belong to the left channel, even ones to the right.
            const auto sounding = k % 2 == 1 ? 0 : 1;

            for (int ch = 0; ch < 2; ++ch)
            {
                // The first 0.5 is the mono sum of an impulse on one side only, the power is the
                // feedback: 0.5 left, 0.25 right, 0.125 left, and so on.
                const auto expected = isEcho && ch == sounding ? 0.5f * std::pow (0.5f, (float) (k - 1)) : 0.0f;
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), expected) << "input " << inputChannel << ", channel " << ch << ", sample " << i;
            }
        }
    }

    // On a mono buffer ping-pong is the normal mode, and the right line is never written.
    auto normal = makeDelay (48000.0, 30.0f);
    auto pingPong = makeDelay (48000.0, 30.0f);
    normal.settings.feedback = pingPong.settings.feedback = 0.7f;
    normal.settings.mix = pingPong.settings.mix = 0.4f;
    pingPong.settings.pingPong = true;

    auto a = noise (1, 20000, 8, 3000);
    auto b = a;
    run (normal, a);
    run (pingPong, b);

    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;

    // The output of a mono buffer cannot show a write to the right line, so the line itself is
    // inspected. The check on the left line proves that the signal was really stored.
    EXPECT_EQ (pingPong.lineR.buffer.getMagnitude (0, 0, pingPong.lineR.buffer.getNumSamples()), 0.0f);
    EXPECT_GT (pingPong.lineL.buffer.getMagnitude (0, 0, pingPong.lineL.buffer.getNumSamples()), 0.1f);
}

TEST (DelayStage, TimeChangesGlideWithA50msTimeConstant)
{
    constexpr double rate = 48000.0;
    auto delay = makeDelay (rate, 350.0f);

    // The first block after prepare starts at its target, without gliding.
    juce::AudioBuffer<float> block (2, 480);
    block.clear();
    delay.process (block, 120.0);
    // The smoothed times are in seconds.
    EXPECT_EQ (delay.smoothedTimeL, 0.35);
    EXPECT_EQ (delay.smoothedTimeR, 0.35);

    // 350 to 700 ms: about 63 % of the way after 50 ms.
    delay.settings.timeMs = 700.0f;
    // 2400 samples are 50 ms, exactly one time constant, so 1 - 1/e of the 350 ms step is done and
    // the time stands near 0.571 s.
    juce::AudioBuffer<float> glide (2, 2400);
    glide.clear();
    run (delay, glide, 120.0, 480);
    const auto expected = 0.35 + 0.35 * (1.0 - std::exp (-1.0));
    EXPECT_NEAR (delay.smoothedTimeL, expected, 1e-6);
    EXPECT_EQ (delay.smoothedTimeR, delay.smoothedTimeL);

    // Settled, an impulse comes back after exactly 700 ms.
    juce::AudioBuffer<float> settle (2, 48000);
    // This 1 s of silence and the 0.7 s until the echo sounds make 34 time constants. What is left
    // of the glide is then far below a sample, too little to change the echo's float value.
    settle.clear();
    run (delay, settle);

    auto echo = impulse (2, 33700);
    run (delay, echo);
    EXPECT_EQ (echo.getSample (0, 33600), 1.0f);
    EXPECT_EQ (echo.getSample (1, 33600), 1.0f);
    EXPECT_NEAR (echo.getMagnitude (0, 0, 33600), 0.0f, 1e-7f);

    // reset starts the time at the target again.
    delay.settings.timeMs = 100.0f;
    // Without the reset, one block of 10 ms would cover only about 18 % of the way from 700 to 100
    // ms.
    delay.reset();
    delay.process (block, 120.0);
    EXPECT_EQ (delay.smoothedTimeL, 0.1);
}

TEST (DelayStage, DisabledFreezesTheStageAndTheEchoesResume)
{
    // Feedback, both filters and full tape modulation are on, so that every kind of state the
    // stage carries must survive the pause for the outputs to match.
    auto configure = [] (DelayStage& d)
    {
        d.settings.feedback = 0.6f;
        d.settings.mix = 0.5f;
        d.settings.tapeMode = true;
        d.settings.wowFlutter = 1.0f;
        d.settings.highCutHz = 6000.0f;
        d.settings.lowCutHz = 100.0f;
    };

    auto interrupted = makeDelay (48000.0, 120.0f);
    auto reference = makeDelay (48000.0, 120.0f);
    configure (interrupted);
    configure (reference);

    auto first = noise (2, 9000, 9, 2000);
    auto firstCopy = first;
    run (interrupted, first);
    run (reference, firstCopy);

    // The reference is not run during the pause. The two can agree later only if the disabled
    // stage leaves its lines, filters, smoothed times and oscillators where they were and stores
    // none of the paused input.
    interrupted.settings.enabled = false;
    const auto input = noise (2, 5000, 10);
    auto paused = input;
    run (interrupted, paused);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < paused.getNumSamples(); ++i)
            ASSERT_EQ (paused.getSample (ch, i), input.getSample (ch, i)) << "disabled: untouched";

    interrupted.settings.enabled = true;
    // Silent input leaves only the stored echoes to compare.
    juce::AudioBuffer<float> a (2, 30000), b (2, 30000);
    a.clear();
    b.clear();
    run (interrupted, a);
    run (reference, b);

    // Guards the comparison below, which two silent outputs would also pass.
    EXPECT_GT (a.getMagnitude (0, 30000), 0.05f) << "echoes are still sounding";

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (DelayStage, WowAndFlutterModulateTheReadTime)
{
    // With tape mode and full depth the left read time is t (1 + 0.004 sin (2 pi 0.6 s) + 0.001 sin (2 pi 5.5 s)),
    // the right one with the flutter a quarter cycle later. An impulse written at n0 is heard where
    // n - rate x t(n) = n0; the centroid of the interpolated arrival finds that n.
    constexpr double rate = 48000.0, t = 1.0;
    auto delay = makeDelay (rate, 1000.0f);
    delay.settings.tapeMode = true;
    delay.settings.wowFlutter = 1.0f;

    // The sample index counts from prepare, where both oscillators start at phase zero. The offset
    // is a fraction of a flutter cycle.
    auto readTime = [] (double n, double flutterOffset)
    {
        const auto s = n / rate;
        return t * (1.0 + 0.004 * std::sin (twoPi * 0.6 * s) + 0.001 * std::sin (twoPi * (5.5 * s + flutterOffset)));
    };

    // The impulses span about 2.5 s, or 1.5 wow cycles and nearly 14 flutter cycles. The last
    // needs up to 48240 samples to arrive, hence the 50000 at the end.
    constexpr int spacing = 3001, count = 40;
    juce::AudioBuffer<float> buffer (2, count * spacing + 50000);
    buffer.clear();

    for (int k = 0; k < count; ++k)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, k * spacing, 1.0f);

    run (delay, buffer);

    double largestShift = 0.0, largestSideDifference = 0.0;

    for (int k = 0; k < count; ++k)
    {
        const auto n0 = (double) (k * spacing);
        double predicted[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            // n - rate t(n) rises steadily (by 0.95 to 1.05 a sample), so bisection finds its one root.
            double lo = n0 + 0.99 * rate * t, hi = n0 + 1.01 * rate * t;

            // The bracket is 960 samples wide and the 0.5 % swing stays inside it. Sixty halvings
            // narrow it to the limit of a double.
            for (int step = 0; step < 60; ++step)
            {
                // The conditional picks which bound to overwrite: if the read at mid still falls
                // before the impulse, the arrival is later and mid becomes the lower bound,
                // otherwise the upper one.
                const auto mid = 0.5 * (lo + hi);
                (mid - rate * readTime (mid, ch == 0 ? 0.0 : 0.25) < n0 ? lo : hi) = mid;
            }

            predicted[ch] = 0.5 * (lo + hi);

            double sum = 0.0, weighted = 0.0;

            // Interpolation splits the impulse over neighbouring samples, and their weighted mean
            // gives the arrival to a fraction of a sample. The sum is only near 1 because the read
            // position moves by 0.95 to 1.05 samples a step.
            for (int i = (int) predicted[ch] - 5; i <= (int) predicted[ch] + 5; ++i)
            {
                sum += buffer.getSample (ch, i);
                weighted += i * (double) buffer.getSample (ch, i);
            }

            EXPECT_NEAR (sum, 1.0, 0.06) << "impulse " << k << ", channel " << ch;
            EXPECT_NEAR (weighted / sum, predicted[ch], 0.3) << "impulse " << k << ", channel " << ch;
            largestShift = std::max (largestShift, std::abs (predicted[ch] - n0 - rate * t));
        }

        // The flutter swings by 48 samples, and two sines a quarter cycle apart differ by at most
        // 1.41 times that, about 68 samples, so the bound of 40 below needs the offset to be
        // there.
        largestSideDifference = std::max (largestSideDifference, std::abs (predicted[0] - predicted[1]));
    }

    EXPECT_GT (largestShift, 150.0) << "the read time swings by up to 0.5 %";
    EXPECT_GT (largestSideDifference, 40.0) << "the flutter differs between the sides";
}

TEST (DelayStage, WithoutTapeOrDepthThereIsNoModulationYetTheOscillatorsRun)
{
    // Feedback 0, so the saturation cannot tell the runs apart: only the read times can.
    auto makeRun = [] (bool tape, float depth)
    {
        auto d = makeDelay (48000.0, 250.0f);
        d.settings.tapeMode = tape;
        d.settings.wowFlutter = depth;
        return d;
    };

    struct Case { const char* name; bool tape; float depth; };
    const Case unmodulated[] = { { "tape off, full depth", false, 1.0f }, { "tape on, depth 0", true, 0.0f } };

    for (const auto& c : unmodulated)
    {
        auto d = makeRun (c.tape, c.depth);
        // Written at 1000, the impulse returns 12000 samples later. Full modulation would move the
        // left echo by roughly 40 samples at that point, so an exact hit at 13000 proves there is
        // none.
        auto buffer = impulse (2, 30000, 1.0f, 1000);
        run (d, buffer);
        EXPECT_EQ (buffer.getSample (0, 13000), 1.0f) << c.name;
        EXPECT_EQ (buffer.getSample (1, 13000), 1.0f) << c.name;
    }

    // Two stages spend 1.3 s unmodulated in the two ways above, then both switch to full tape
    // modulation: they are in step because the oscillators ran all along.
    auto a = makeRun (false, 1.0f);
    auto b = makeRun (true, 0.0f);
    auto c = makeRun (true, 1.0f); // modulated from the start, for comparison
    // 62400 samples leave the wow at 0.78 and the flutter at 7.15 cycles. Neither is back at its
    // start, so an oscillator that had stood still would be out of step afterwards.
    auto silence = [] { juce::AudioBuffer<float> s (2, 62400); s.clear(); return s; };
    auto sa = silence(), sb = silence(), sc = silence();
    run (a, sa);
    run (b, sb);
    run (c, sc);
    // Each stage gets the one setting it lacked, so all three now have the same settings and can
    // differ only in the state they carried over.
    a.settings.tapeMode = true;
    b.settings.wowFlutter = 1.0f;

    const auto input = noise (2, 40000, 12, 8000);
    auto oa = input, ob = input, oc = input;
    run (a, oa);
    run (b, ob);
    run (c, oc);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 40000; ++i)
        {
            ASSERT_EQ (oa.getSample (ch, i), oc.getSample (ch, i)) << "tape switched on, sample " << i;
            ASSERT_EQ (ob.getSample (ch, i), oc.getSample (ch, i)) << "depth raised, sample " << i;
        }
}
} // namespace velunor

namespace velunor
{
TEST (DelayStage, BlocksOfAnyLengthGiveExactlyTheSamplesOfSingleSamples)
{
    // A block runs in chunks whose reads come before their writes; one sample at a time nothing
    // can come early. The times glide from long to the shortest and back; at the low rates the
    // shortest times are shorter than a whole chunk, so that the chunks shrink and grow with
    // them, wow and flutter included.
    struct Case { const char* name; int channels; bool tape, pingPong; float wowFlutter; };
    const Case cases[] = {
        { "stereo, clean", 2, false, false, 0.0f },
        { "stereo, tape at full depth", 2, true, false, 1.0f },
        { "ping-pong tape", 2, true, true, 0.6f },
        { "mono tape", 1, true, false, 1.0f },
    };
    // The 0.6 and 0.1 ms entries are raised to the 1 ms minimum, which is 8 samples at 8 kHz but
    // 96 at 96 kHz.
    const float timesMs[] = { 300.0f, 0.6f, 0.1f, 25.0f, 2.0f, 1200.0f };
    // The lengths are used in turn, and the counter runs on across segments, so each time change
    // meets a different part of the pattern.
    const int blockLengths[] = { 7, 64, 1, 300, 33, 1024, 2 };

    for (double rate : { 8000.0, 22050.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            auto setUp = [&] (float timeMs)
            {
                auto d = makeDelay (rate, timeMs);
                d.settings.feedback = 0.9f;
                d.settings.mix = 0.7f;
                d.settings.highCutHz = 9000.0f;
                d.settings.lowCutHz = 80.0f;
                d.settings.tapeMode = c.tape;
                d.settings.pingPong = c.pingPong;
                d.settings.wowFlutter = c.wowFlutter;
                d.settings.saturation = 0.8f;
                return d;
            };

            auto single = setUp (timesMs[0]), blocks = setUp (timesMs[0]);
            auto bySample = noise (c.channels, 6 * 6000, 5), byBlock = bySample;
            int block = 0;

            for (int segment = 0; segment < 6; ++segment)
            {
                // Both stages get the new time at the same sample. At 96 kHz a segment lasts 62.5
                // ms, little more than one time constant, so the glide is still under way when the
                // next time is set.
                single.settings.timeMs = blocks.settings.timeMs = timesMs[segment];

                for (int start = segment * 6000, end = start + 6000; start < end;)
                {
                    // Blocks are cut at the end of the segment, since a block reaching past it
                    // would run its last samples with the old time while the single-sample stage
                    // already had the new one.
                    const auto length = std::min (blockLengths[block++ % (int) std::size (blockLengths)], end - start);
                    juce::AudioBuffer<float> part (byBlock.getArrayOfWritePointers(), c.channels, start, length);
                    blocks.process (part, 120.0);

                    for (int i = start; i < start + length; ++i)
                    {
                        juce::AudioBuffer<float> one (bySample.getArrayOfWritePointers(), c.channels, i, 1);
                        single.process (one, 120.0);
                    }

                    start += length;
                }
            }

            // Exact equality is required: with feedback of 0.9, a read that came before its write
            // would keep returning in later repeats.
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < bySample.getNumSamples(); ++i)
                    ASSERT_EQ (byBlock.getSample (ch, i), bySample.getSample (ch, i))
                        << c.name << " at " << rate << " Hz, channel " << ch << ", sample " << i;
        }
    }
}
} // namespace velunor

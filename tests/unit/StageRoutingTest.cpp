/*
 * Drives the processor with constant, impulse and noise signals and compares the rendered samples
 * with figures worked out by hand, covering gate and delay timing, how the two stages combine, and
 * their stability at extreme settings. Parameters go in by ID, the tempo comes from a test play
 * head, and audio is rendered in place, so a test copies its input when it still needs it
 * afterwards. Stage results come out late by the processor's reported latency, so expected
 * positions are shifted by it and buffers lengthened by it. The two order tests share one rig, in
 * which swapping gate and delay makes an echo either sound or vanish.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velunor
{
using test::ProcessorFixture;
using test::TestPlayHead;

namespace
{
    // The sample counts and block numbers written out in the tests below (6000, 24000, block 13
    // and so on) follow from these two values and have to change with them.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> silence (int length)
    {
        juce::AudioBuffer<float> buffer (2, length);
        // A new AudioBuffer holds undefined samples, and the tests compare against exact zeros, so
        // the clear is needed.
        buffer.clear();
        return buffer;
    }

    // Sample indices at which the output opens: a silent sample followed by a sounding one.
    std::vector<int> openings (const juce::AudioBuffer<float>& out, int from)
    {
        std::vector<int> result;

        // Each step looks one sample back, so an output already sounding at from is not counted as
        // an opening. Only the left channel is scanned, and silence means exactly 0.
        for (int i = from + 1; i < out.getNumSamples(); ++i)
            if (out.getSample (0, i - 1) == 0.0f && out.getSample (0, i) != 0.0f)
                result.push_back (i);

        return result;
    }
} // namespace

TEST (StageRouting, GateEnabledThroughItsParameterChopsTheOutputAtTheHostTempo)
{
    // Default gate: 1/16, gated pulse of half a cycle, depth 1, normalised by 1.492.
    struct Case { const char* name; bool playHead; double bpm; double cycleSeconds; };
    // A 1/16 cycle is a quarter of a beat: 0.25 x 60 / 120 = 0.125 s, or 6000 samples. At 100 bpm
    // it is 7200 samples, and at 140 bpm about 5142.86, which is not a whole number.
    const Case cases[] = {
        { "no play head: 120 bpm", false, 0.0, 0.125 },
        { "play head at 100 bpm", true, 100.0, 0.15 },
        { "play head at 140 bpm", true, 140.0, 0.25 * 60.0 / 140.0 },
    };

    for (const auto& c : cases)
    {
        for (const auto enabled : { false, true })
        {
            ProcessorFixture f;
            TestPlayHead head;
            head.bpm = c.bpm;

            if (c.playHead)
                f.processor.setPlayHead (&head);

            f.set ("gateEnabled", enabled ? 1.0f : 0.0f);
            f.prepare (rate, blockSize);
            const auto latency = f.processor.getLatencySamples();

            // One second behind the latency holds more than six cycles even at the slowest tempo
            // (7200 samples), enough for the five openings required below.
            auto signal = silence (latency + 48000);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (signal.getWritePointer (ch), 0.5f, signal.getNumSamples());

            f.render (signal, blockSize);
            // The processor holds a plain pointer to the play head. head is declared after f and
            // so destroyed before it, hence the detach while both still exist.
            f.processor.setPlayHead (nullptr);

            if (! enabled)
            {
                for (int i = latency; i < signal.getNumSamples(); ++i)
                    ASSERT_NEAR (signal.getSample (0, i), 0.5f, 1e-6f) << c.name << ": gate off passes the input";

                continue;
            }

            const auto cycle = c.cycleSeconds * rate;
            const auto opened = openings (signal, latency);
            ASSERT_GE (opened.size(), 5u) << c.name;

            // The extra 1 is there because the first sample of a cycle is still silent and the
            // second is the first to sound. The tolerance of one sample absorbs fractional cycles
            // such as 5142.86.
            for (size_t k = 0; k < opened.size(); ++k)
                EXPECT_NEAR (opened[k], latency + 1 + (double) k * cycle, 1.0) << c.name << ", cycle " << k;

            // Open in the middle of the first half at 0.5 x 1.492, closed in the second half.
            for (int k = 0; k < 5; ++k)
            {
                // At 120 bpm the probes fall 1500 and 4500 samples into each cycle, where the
                // output should be 0.746 and exactly 0.
                const auto start = latency + (int) std::lround (k * cycle);
                EXPECT_NEAR (signal.getSample (0, start + (int) (0.25 * cycle)), 0.5f * 1.492f, 1e-3f) << c.name;
                EXPECT_NEAR (signal.getSample (1, start + (int) (0.25 * cycle)), 0.5f * 1.492f, 1e-3f) << c.name;
                EXPECT_EQ (signal.getSample (0, start + (int) (0.75 * cycle)), 0.0f) << c.name;
            }
        }
    }
}

TEST (StageRouting, DelayEnabledThroughItsParameterAddsTheEcho)
{
    // Defaults: 1/16 at 120 bpm (6000 samples), mix 35 % equal-power, feedback 35 % through the cuts.
    ProcessorFixture off, on;
    on.set ("delayEnabled", 1.0f);
    off.prepare (rate, blockSize);
    on.prepare (rate, blockSize);
    const auto latency = on.processor.getLatencySamples();

    auto plain = silence (latency + 20000);
    plain.setSample (0, 0, 1.0f);
    plain.setSample (1, 0, 1.0f);
    auto delayed = plain;
    off.render (plain, blockSize);
    on.render (delayed, blockSize);

    // Equal power at 35 % gives about 0.853 dry and 0.522 wet, whose squares add up to 1.
    const auto dry = std::cos (0.35f * 1.5707964f), wet = std::sin (0.35f * 1.5707964f);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (plain.getSample (ch, latency), 1.0f, 1e-6f);
        EXPECT_NEAR (plain.getMagnitude (ch, latency + 1, 20000 - 1), 0.0f, 1e-6f) << "delay off: no echo";

        EXPECT_NEAR (delayed.getSample (ch, latency), dry, 1e-6f);
        // These 5999 samples end just before the first echo at 6000, so anything between the dry
        // impulse and the echo fails.
        EXPECT_NEAR (delayed.getMagnitude (ch, latency + 1, 6000 - 1), 0.0f, 1e-6f);
        EXPECT_NEAR (delayed.getSample (ch, latency + 6000), wet, 1e-6f) << "the first echo is unfiltered";

        // The second echo has passed the cuts once: spread out, and below 35 % of the first.
        const auto second = delayed.getMagnitude (ch, latency + 12000, 6000);
        EXPECT_GT (second, 0.01f);
        // The limit is about 0.183. The window measured covers 12000 to 17999 and so stops short
        // of a third echo at 18000.
        EXPECT_LT (second, 0.35f * wet);
    }
}

TEST (StageRouting, TheHostTempoDrivesTheSyncedDelay)
{
    // 1/4 (choice 6), fully wet, one echo: 0.6 s at 100 bpm, 0.5 s without a tempo.
    struct Case { const char* name; bool playHead, hasPosition; double bpm; bool earlierTempo; int samples; };
    // A quarter note is one beat, so the delay is 60 / bpm x 48000 samples: 28800 at 100 bpm. The
    // last row expects that same length, not 24000, because the last tempo heard is kept once the
    // play head reports no position.
    const Case cases[] = {
        { "no play head", false, true, 0.0, false, 24000 },
        { "play head at 100 bpm", true, true, 100.0, false, 28800 },
        { "play head at 75 bpm", true, true, 75.0, false, 38400 },
        { "play head without a tempo", true, true, 0.0, false, 24000 },
        { "play head that stopped reporting after 100 bpm", true, false, 0.0, true, 28800 },
    };

    for (const auto& c : cases)
    {
        ProcessorFixture f;
        TestPlayHead head;
        // An empty Optional stands for a position that carries no tempo, a different case from no
        // position at all.
        head.bpm = c.bpm > 0.0 ? juce::Optional<double> (c.bpm) : juce::Optional<double>();
        f.set ("delayEnabled", 1.0f);
        f.set ("delayDivision", 6.0f);
        f.set ("delayFeedback", 0.0f);
        f.set ("delayMix", 100.0f);
        f.prepare (rate, blockSize);

        if (c.playHead)
            f.processor.setPlayHead (&head);

        // One block at 100 bpm lets the processor pick up the tempo before the position
        // disappears. It is silent, so the delay line holds nothing that could echo into the
        // measured signal. hasPosition is applied only here, so a row that sets it to false needs
        // earlierTempo as well.
        if (c.earlierTempo)
        {
            head.bpm = 100.0;
            auto first = silence (blockSize);
            f.process (first);
            head.hasPosition = c.hasPosition;
        }

        const auto latency = f.processor.getLatencySamples();
        auto signal = silence (latency + c.samples + 1000);
        signal.setSample (0, 0, 1.0f);
        signal.setSample (1, 0, 1.0f);
        f.render (signal, blockSize);
        f.processor.setPlayHead (nullptr);

        // Fully wet, the impulse itself must be gone too, and the 1000 samples after the echo
        // would reveal a repeat.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_NEAR (signal.getSample (ch, i), i == latency + c.samples ? 1.0f : 0.0f, 1e-6f)
                    << c.name << ", channel " << ch << ", sample " << i;
    }
}

namespace
{
    // Gate: 1/8 at 120 bpm, open over the first 6000 samples of each 12000. Delay: 1/16, one
    // echo 6000 samples later, fully wet. A burst inside the gate's open part is therefore
    // heard as an echo when the gate comes first, and falls into the closed part when the gate
    // comes after the delay.
    struct OrderRig
    {
        // The burst covers 1000 to 1999 and its echo 7000 to 7999. New values must keep the burst
        // inside the open 0 to 5999 and the echo inside the closed 6000 to 11999.
        static constexpr int burstStart = 1000, burstLength = 1000, echoStart = burstStart + 6000;

        ProcessorFixture f;
        int latency = 0;
        juce::AudioBuffer<float> input;

        OrderRig()
        {
            f.set ("gateEnabled", 1.0f);
            f.set ("gateDivision", 9.0f);
            f.set ("delayEnabled", 1.0f);
            f.set ("delayFeedback", 0.0f);
            f.set ("delayMix", 100.0f);
            f.prepare (rate, blockSize);
            latency = f.processor.getLatencySamples();

            // 24000 samples of stage time are two whole gate cycles.
            input = silence (latency + 24000);
            juce::Random random (31);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = burstStart; i < burstStart + burstLength; ++i)
                    input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        }

        // The output at stage time i: the space stage adds the latency.
        float out (const juce::AudioBuffer<float>& output, int ch, int i) const { return output.getSample (ch, latency + i); }
    };
} // namespace

TEST (StageRouting, GateThenDelayKeepsTheEchoDelayThenGateChopsIt)
{
    for (const auto gateFirst : { true, false })
    {
        OrderRig rig;
        rig.f.processor.setStageOrder (gateFirst ? StageOrder { 0, 1, 2 } : StageOrder { 1, 0, 2 });
        auto output = rig.input;
        rig.f.render (output, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Stopping a latency short of the end keeps out() inside the buffer.
            for (int i = 0; i < output.getNumSamples() - rig.latency; ++i)
            {
                const auto inEcho = i >= OrderRig::echoStart && i < OrderRig::echoStart + OrderRig::burstLength;
                // The input is read only inside the echo, where i is at least 7000, so the index
                // never goes negative. Everywhere else silence is expected, even at the burst,
                // since the delay is fully wet.
                const auto expected = gateFirst && inEcho ? 1.492f * rig.input.getSample (ch, i - 6000) : 0.0f;
                ASSERT_NEAR (rig.out (output, ch, i), expected, 2e-3f)
                    << (gateFirst ? "gate first" : "delay first") << ", channel " << ch << ", sample " << i;
            }
        }
    }
}

TEST (StageRouting, AnOrderSetBetweenBlocksTakesEffectAtTheNextBlock)
{
    // The echo runs from stage time 7000 to 8000, across blocks 13 (from 6656), 14 (from 7168)
    // and 15 (from 7680). Switching to delay-then-gate before block b silences the echo from
    // that block's first sample on; until then it sounds.
    for (const auto switchBlock : { 13, 14, 15, 16 })
    {
        OrderRig rig;
        auto output = rig.input;
        // The callback runs before its block is rendered. Until the switch the rig plays in the
        // default order, gate first.
        rig.f.render (output, blockSize, [&] (int block)
        {
            if (block == switchBlock)
                rig.f.processor.setStageOrder ({ 1, 0, 2 });
        });

        // Stage time, without the latency. Switching before block 14 (7168) leaves the first 168
        // echo samples sounding; block 13 silences the whole echo and block 16 (8192) comes too
        // late to touch it.
        const auto switchSample = switchBlock * blockSize;

        for (int i = OrderRig::echoStart; i < OrderRig::echoStart + OrderRig::burstLength; ++i)
        {
            const auto expected = i < switchSample ? 1.492f * rig.input.getSample (0, i - 6000) : 0.0f;
            ASSERT_NEAR (rig.out (output, 0, i), expected, 2e-3f) << "switched before block " << switchBlock << ", sample " << i;
        }
    }
}

TEST (StageRouting, EveryCornerOfTheGateAndDelayParametersGivesFiniteBoundedOutput)
{
    // Both stages on, every range end at once, five seconds of full-scale noise: full feedback
    // through the widest cuts is the hardest case, with and without tape and ping-pong.
    struct Corner { const char* name; float low; bool high; };
    const Corner corners[] = { { "range starts", 0.0f, false }, { "range ends", 1.0f, true } };

    for (const auto& corner : corners)
    {
        for (const auto tape : { false, true })
        {
            for (const auto pingPong : { false, true })
            {
                ProcessorFixture f;
                // setValueNotifyingHost takes a normalised value, so 0 and 1 put each gate and
                // delay parameter at an end of its own range.
                for (auto* parameter : f.processor.getParameters())
                    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                        if (ranged->getParameterID().startsWith ("gate") || ranged->getParameterID().startsWith ("delay"))
                            ranged->setValueNotifyingHost (corner.low);

                // These must follow the sweep, which has just overwritten the same parameters,
                // switches included. set() takes plain units here, such as percent and Hz.
                f.set ("gateEnabled", 1.0f);
                f.set ("delayEnabled", 1.0f);
                f.set ("delayFeedback", 100.0f);
                f.set ("delayMix", 100.0f);
                f.set ("delayHighCutHz", 20000.0f);
                f.set ("delayLowCutHz", 10.0f);
                f.set ("delayTapeMode", tape ? 1.0f : 0.0f);
                f.set ("delayPingPong", pingPong ? 1.0f : 0.0f);
                f.prepare (44100.0, 512);

                juce::AudioBuffer<float> buffer (2, 512);
                float peak = 0.0f;

                for (int block = 0; block < 430; ++block)
                {
                    // The block number is the seed, so the noise differs from block to block yet
                    // repeats from run to run.
                    test::fillNoise (buffer, block, 1.0f);
                    f.process (buffer);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 512; ++i)
                        {
                            // Checked before the peak is updated, because std::max (peak, NaN)
                            // returns peak and would hide a NaN.
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                                << corner.name << ", tape " << tape << ", ping-pong " << pingPong << ", block " << block;
                            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
                        }
                }

                EXPECT_LT (peak, 100.0f) << corner.name << ", tape " << tape << ", ping-pong " << pingPong;
            }
        }
    }
}
} // namespace velunor

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

// Bypass as a host meets it: the track stays aligned with the latency the plug-in reports, and
// switching either way is a short crossfade, never a jump.
namespace velunor
{
using test::fillNoise;
using test::ProcessorFixture;

namespace
{
    constexpr int blockSize = 256;

    // Everything that makes the processed sound differ from the input.
    void switchStagesOn (ProcessorFixture& f)
    {
        f.set ("inputGain", 6.0f);
        f.set ("outputGain", -3.0f);
        f.set ("masterMix", 70.0f);
        f.set ("delayEnabled", 1.0f);
        f.set ("delayMix", 60.0f);
        f.set ("reverbEnabled", 1.0f);
        f.set ("reverbMix", 60.0f);
    }

    juce::AudioBuffer<float> sine (double sampleRate, int length, float frequency = 220.0f, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, length);

        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

        return buffer;
    }

    float largestStep (const juce::AudioBuffer<float>& b, int from, int to)
    {
        float step = 0.0f;

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = juce::jmax (1, from); i < to; ++i)
                step = juce::jmax (step, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));

        return step;
    }

    void expectLateCopy (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int latency,
                         int from, int to)
    {
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = from; i < to; ++i)
                ASSERT_EQ (output.getSample (ch, i), i < latency ? 0.0f : input.getSample (ch, i - latency))
                    << "channel " << ch << " sample " << i;
    }
} // namespace

TEST (Bypass, BypassedOutputIsTheInputLateByTheReportedLatency)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorFixture f;
        switchStagesOn (f);
        f.set ("bypass", 1.0f);
        f.prepare (rate, blockSize);

        const auto latency = f.processor.getLatencySamples();
        ASSERT_GT (latency, 0);

        juce::AudioBuffer<float> input (2, latency + 4096);
        fillNoise (input, 7);
        input.setSample (1, input.getNumSamples() - 10, -0.95f);
        auto output = input;
        f.render (output, blockSize);

        // Neither gain, stages nor mix: the input itself, as late as the processed sound would be.
        expectLateCopy (output, input, latency, 0, output.getNumSamples());
        EXPECT_EQ (f.processor.getLatencySamples(), latency);
        EXPECT_FLOAT_EQ (f.processor.getInputPeakLevel(), 0.95f) << "the meter runs while bypassed";
    }
}

TEST (Bypass, SwitchingEitherWayCrossfadesWithoutAStep)
{
    constexpr double rate = 48000.0;
    const auto fadeLength = (int) (0.015 * rate);

    ProcessorFixture f;
    switchStagesOn (f);
    f.prepare (rate, blockSize);
    const auto latency = f.processor.getLatencySamples();

    // Well into the sine (the reverb and echoes sounding), bypass on, then off again.
    constexpr int onBlock = 60, offBlock = 100, numBlocks = 140;
    const auto input = sine (rate, numBlocks * blockSize);
    auto output = input;
    f.render (output, blockSize, [&] (int block)
    {
        if (block == onBlock || block == offBlock)
            f.set ("bypass", block == onBlock ? 1.0f : 0.0f);
    });

    const auto on = onBlock * blockSize, off = offBlock * blockSize;

    // The signal's own largest step, processed and bypassed, away from the switches.
    const auto ownStep = juce::jmax (largestStep (output, on - 4 * fadeLength, on),
                                     largestStep (output, on + 2 * fadeLength, off),
                                     largestStep (output, off + 2 * fadeLength, output.getNumSamples()));
    ASSERT_GT (ownStep, 0.01f);

    for (const auto switchAt : { on, off })
    {
        SCOPED_TRACE (switchAt == on ? "bypass on" : "bypass off");
        EXPECT_LE (largestStep (output, switchAt - 1, switchAt + 2 * fadeLength), 1.1f * ownStep);
    }

    // The fade is over within its length: from there the bypassed output is the late input.
    expectLateCopy (output, input, latency, on + fadeLength, off);
}

TEST (Bypass, AtTheDefaultsSwitchingChangesNoSample)
{
    ProcessorFixture plain, switched;
    plain.prepare (48000.0, blockSize);
    switched.prepare (48000.0, blockSize);

    juce::AudioBuffer<float> input (2, 200 * blockSize);
    fillNoise (input, 11);
    auto expected = input, output = input;

    plain.render (expected, blockSize);
    switched.render (output, blockSize, [&] (int block)
    {
        // Switched often, also in the middle of a fade.
        if (block % 7 == 3 || block % 7 == 5)
            switched.set ("bypass", switched.get ("bypass") > 0.5f ? 0.0f : 1.0f);
    });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// While bypassed the stages go on hearing the input, so that switching back fades into what they
// would have been playing had the plug-in never been bypassed: echoes of what was played in the
// meantime, and no tail left over from before.
TEST (Bypass, SwitchingBackFadesIntoTheSoundOfANeverBypassedProcessor)
{
    ProcessorFixture never, bypassed;

    for (auto* f : { &never, &bypassed })
    {
        f->set ("delayEnabled", 1.0f);
        f->set ("delaySync", 0.0f);
        f->set ("delayTimeMs", 300.0f);
        f->set ("delayFeedback", 70.0f);
        f->set ("delayMix", 100.0f);
        f->prepare (48000.0, blockSize);
    }

    // A burst first, another one while bypassed, then the parameters move while bypassed.
    juce::AudioBuffer<float> input (2, 48000 * 2);
    input.clear();
    juce::AudioBuffer<float> burst (2, 2400);
    fillNoise (burst, 3);
    for (const auto start : { 1000, 30000 })
        for (int ch = 0; ch < 2; ++ch)
            input.copyFrom (ch, start, burst, ch, 0, burst.getNumSamples());

    constexpr int onBlock = 80, offBlock = 200;
    auto expected = input, output = input;

    auto moveParameters = [] (ProcessorFixture& f, int block)
    {
        if (block == 150)
            f.set ("delayFeedback", 40.0f);
    };

    never.render (expected, blockSize, [&] (int block) { moveParameters (never, block); });
    bypassed.render (output, blockSize, [&] (int block)
    {
        moveParameters (bypassed, block);

        if (block == onBlock || block == offBlock)
            bypassed.set ("bypass", block == onBlock ? 1.0f : 0.0f);
    });

    const auto settled = offBlock * blockSize + (int) (0.015 * 48000.0);
    ASSERT_GT (expected.getMagnitude (settled, output.getNumSamples() - settled), 0.01f) << "echoes to hear";

    for (int ch = 0; ch < 2; ++ch)
        for (int i = settled; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
} // namespace velunor

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velunor
{
using test::ProcessorFixture;
using test::ProcessorTestAccess;

namespace
{
    constexpr int blockSize = 512;

    // Runs a signal through the processor block by block, and the same stage input through a
    // reference shimmer engine that gets the processor's settings every block.
    // Gate and delay are off and the input gain is 0 dB, so the space stage hears the input.
    struct SpaceStageRun
    {
        ProcessorFixture f;
        std::unique_ptr<ShimmerEngine> shimmer = std::make_unique<ShimmerEngine>();
        juce::AudioBuffer<float> input, output, shimmerWet;

        void prepare (double sampleRate = 48000.0)
        {
            f.prepare (sampleRate, blockSize);
            shimmer->prepare (sampleRate);
        }

        int latency() const { return f.processor.getLatencySamples(); }

        // beforeBlock (start) may change parameters before the block that begins at start.
        void run (const juce::AudioBuffer<float>& signal, const std::function<void (int)>& beforeBlock = {})
        {
            input = signal;
            const auto total = signal.getNumSamples();
            output.setSize (2, total);
            shimmerWet.setSize (2, total);

            for (int start = 0; start < total; start += blockSize)
            {
                if (beforeBlock)
                    beforeBlock (start);

                const auto length = std::min (blockSize, total - start);
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
                juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), 2, start, length);
                juce::AudioBuffer<float> wet (shimmerWet.getArrayOfWritePointers(), 2, start, length);

                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, in, ch, 0, length);

                f.process (block);

                juce::ScopedNoDenormals noDenormals;
                shimmer->settings = ProcessorTestAccess::shimmer (f.processor);
                shimmer->process (in, wet);
            }
        }

        float delayed (const juce::AudioBuffer<float>& b, int ch, int i) const
        {
            return i < latency() ? 0.0f : b.getSample (ch, i - latency());
        }
    };

    juce::AudioBuffer<float> impulse (int length)
    {
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        return buffer;
    }

    juce::AudioBuffer<float> noise (int length, juce::int64 seed)
    {
        juce::AudioBuffer<float> buffer (2, length);
        test::fillNoise (buffer, seed, 0.4f);
        return buffer;
    }
} // namespace

TEST (SpaceStage, DryAndWetPathsStayAlignedWithEitherSwitch)
{
    struct Case { const char* name; const char* space; const char* mixId; float spaceMix; float masterMix; };
    const Case cases[] = {
        { "both off, master mix 0", nullptr, nullptr, 0, 0 },
        { "both off, master mix 50", nullptr, nullptr, 0, 50 },
        { "reverb at mix 0, master mix 50", "reverbEnabled", "reverbMix", 0, 50 },
        { "shimmer at mix 0, master mix 50", "shimmerEnabled", "shimmerMix", 0, 50 },
        { "reverb at mix 40, master mix 0", "reverbEnabled", "reverbMix", 40, 0 },
        { "shimmer at mix 45, master mix 0", "shimmerEnabled", "shimmerMix", 45, 0 },
    };

    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate));
            SpaceStageRun r;

            if (c.space != nullptr)
            {
                r.f.set (c.space, 1.0f);
                r.f.set (c.mixId, c.spaceMix);
            }

            r.f.set ("masterMix", c.masterMix);
            r.prepare (rate);
            r.run (impulse (r.latency() + 300));

            // One impulse at L on both channels, nothing before it and no second copy.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < r.output.getNumSamples(); ++i)
                    ASSERT_NEAR (r.output.getSample (ch, i), i == r.latency() ? 1.0f : 0.0f, 1e-6f) << ch << ":" << i;
        }
    }
}

TEST (SpaceStage, ShimmerCrossfadesWithThePathByEqualPower)
{
    for (const auto mix : { 100.0f, 45.0f })
    {
        SCOPED_TRACE (mix);
        SpaceStageRun r;
        r.f.set ("shimmerEnabled", 1.0f);
        r.f.set ("shimmerMix", mix);
        r.f.set ("masterMix", 100.0f);
        r.prepare();
        r.run (noise (12000, 2));

        EXPECT_GT (r.shimmerWet.getRMSLevel (0, 8000, 4000), 0.001f);

        // At 100 % only the shimmer is heard: the path's gain is exactly 0 there.
        const auto angle = mix * 0.01f * 1.5707964f;
        const auto pathGain = mix >= 100.0f ? 0.0f : std::cos (angle);
        const auto shimmerGain = std::sin (angle);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < r.output.getNumSamples(); ++i)
                ASSERT_NEAR (r.output.getSample (ch, i),
                             pathGain * r.delayed (r.input, ch, i) + shimmerGain * r.shimmerWet.getSample (ch, i), 1e-6f)
                    << ch << ":" << i;
    }
}

TEST (SpaceStage, ShimmerMixHoldsWhileTheShimmerIsOffAndRampsFromThereWhenOn)
{
    SpaceStageRun r;
    r.f.set ("shimmerEnabled", 1.0f);
    r.f.set ("shimmerMix", 0.0f);
    r.f.set ("masterMix", 100.0f);
    r.prepare();

    // On at mix 0 long enough for the shimmer to sound, then off with the mix turned fully up,
    // then on again at switchOn.
    const int switchOff = 16 * blockSize, switchOn = 24 * blockSize;
    r.run (noise (switchOn + 4 * blockSize, 3), [&r] (int start)
    {
        if (start == switchOff)
        {
            r.f.set ("shimmerEnabled", 0.0f);
            r.f.set ("shimmerMix", 100.0f);
        }
        else if (start == switchOn)
        {
            r.f.set ("shimmerEnabled", 1.0f);
        }
    });

    EXPECT_GT (r.shimmerWet.getRMSLevel (0, switchOn, 4 * blockSize), 0.001f);

    // At mix 0, and while off whatever the mix says, the stage passes its delayed input alone.
    for (int i = 0; i < switchOn; ++i)
        ASSERT_NEAR (r.output.getSample (0, i), r.delayed (r.input, 0, i), 1e-6f) << i;

    // Then the crossfade runs from the held 0 to 1 in 25 ms (1200 samples), one step a sample.
    juce::SmoothedValue<float> expectedMix;
    expectedMix.reset (48000.0, 0.025);
    expectedMix.setCurrentAndTargetValue (0.0f);
    expectedMix.setTargetValue (1.0f);

    for (int i = switchOn; i < r.output.getNumSamples(); ++i)
    {
        const auto m = expectedMix.getNextValue();
        const auto angle = m * 1.5707964f;
        const auto pathGain = m >= 1.0f ? 0.0f : std::cos (angle);
        const auto expected = pathGain * r.delayed (r.input, 0, i) + std::sin (angle) * r.shimmerWet.getSample (0, i);
        ASSERT_NEAR (r.output.getSample (0, i), expected, 1e-6f) << i;
    }

    EXPECT_FLOAT_EQ (expectedMix.getCurrentValue(), 1.0f);
}

TEST (SpaceStage, ReverbIsHeardThroughTheProcessorBehindTheLatency)
{
    // The processor's output is exactly its own tank's mix of the input, delayed by the latency.
    for (const auto channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        ProcessorFixture f;
        f.set ("reverbEnabled", 1.0f);
        f.set ("reverbMix", 60.0f);
        f.set ("reverbDecay", 2.0f);
        f.set ("reverbSize", 80.0f);
        f.prepare (48000.0, 512, channels, channels);
        const auto latency = f.processor.getLatencySamples();

        ReverbTank reference;
        reference.settings = test::ProcessorTestAccess::reverb (f.processor);
        EXPECT_TRUE (reference.settings.enabled);
        EXPECT_FLOAT_EQ (reference.settings.mix, 0.6f);
        reference.prepare (48000.0);

        const int blocks = 60;
        juce::AudioBuffer<float> expected (channels, blocks * 512);
        expected.clear();
        expected.setSample (0, 0, 1.0f);
        expected.setSample (channels - 1, 0, 1.0f);
        reference.process (expected);

        juce::AudioBuffer<float> block (channels, 512);
        double tailEnergy = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            block.clear();

            if (b == 0)
                for (int ch = 0; ch < channels; ++ch)
                    block.setSample (ch, 0, 1.0f);

            f.process (block);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const auto n = b * 512 + i - latency;
                    const auto wanted = n >= 0 ? expected.getSample (ch, n) : 0.0f;
                    ASSERT_NEAR (block.getSample (ch, i), wanted, 1e-6f) << "block " << b << " channel " << ch << " sample " << i;

                    if (n > 4800)
                        tailEnergy += (double) wanted * wanted;
                }
        }

        // Well audible: 100 ms after the impulse there is still a tail of clearly more than -40 dB.
        EXPECT_GT (10.0 * std::log10 (tailEnergy), -40.0);
    }

    // Off, nothing but the delayed impulse comes out.
    ProcessorFixture off;
    off.prepare (48000.0, 512);
    const auto latency = off.processor.getLatencySamples();
    juce::AudioBuffer<float> block (2, 512);

    for (int b = 0; b < 10; ++b)
    {
        block.clear();
        block.setSample (0, 0, b == 0 ? 1.0f : 0.0f);
        off.process (block);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (0, i), b * 512 + i == latency ? 1.0f : 0.0f) << b << " " << i;
    }
}
} // namespace velunor

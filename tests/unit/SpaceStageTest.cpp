#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace velunor
{
using test::ProcessorFixture;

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

#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// A host, or a plug-in before this one, may hand over one broken sample: it must not silence the
// effect for good, nor reach the host's mix bus as NaN.
namespace velunor
{
using test::fillNoise;
using test::ProcessorFixture;

namespace
{
    struct Setting
    {
        const char* id;
        float value; // plain; a percentage or time beyond the range means its end
    };

    // Each stage at its busiest: the most feedback, the longest tail, every mode on.
    struct StageSetup
    {
        const char* name;
        std::vector<Setting> settings;
        bool hasTail;
    };

    const StageSetup stageSetups[] = {
        { "rhythm modulator",
          { { "gateEnabled", 1 }, { "gateSineShape", 1 }, { "gateAutoPan", 1 }, { "gateSmooth", 100 }, { "gateDepth", 100 } },
          false },
        { "tape delay",
          { { "delayEnabled", 1 }, { "delayTapeMode", 1 }, { "delayPingPong", 1 }, { "delayFeedback", 100 },
            { "delayTapeWowFlutter", 100 }, { "delayTapeSaturation", 100 }, { "delayMix", 100 }, { "delaySync", 0 },
            { "delayTimeMs", 120 } },
          true },
        { "reverb",
          { { "reverbEnabled", 1 }, { "reverbSize", 100 }, { "reverbDecay", 30 }, { "reverbModulation", 100 },
            { "reverbMix", 100 }, { "reverbDamping", 0 } },
          true },
        { "shimmer",
          { { "shimmerEnabled", 1 }, { "shimmerAmount", 100 }, { "shimmerCharacter", 100 }, { "shimmerSpace", 100 },
            { "shimmerAirAmount", 100 }, { "shimmerMix", 100 } },
          true },
    };

    int firstNonFinite (const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                if (! std::isfinite (b.getSample (ch, i)))
                    return i;

        return -1;
    }

    float rms (const juce::AudioBuffer<float>& b, int from, int to)
    {
        double sum = 0.0;

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = from; i < to; ++i)
                sum += (double) b.getSample (ch, i) * b.getSample (ch, i);

        return (float) std::sqrt (sum / (b.getNumChannels() * (to - from)));
    }
} // namespace

TEST (BadInput, ABrokenSampleLeavesEveryStageSoundingAndTheOutputFinite)
{
    constexpr double rate = 48000.0;
    constexpr int second = 48000;
    const float badSamples[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1.0e30f, std::numeric_limits<float>::max() };

    for (const auto& setup : stageSetups)
    {
        for (const auto bad : badSamples)
        {
            SCOPED_TRACE (juce::String (setup.name) + ", " + juce::String (bad));
            ProcessorFixture f;
            f.set ("inputGain", 24.0f);

            for (const auto& s : setup.settings)
                f.set (s.id, s.value);

            f.prepare (rate, 512);
            const auto latency = f.processor.getLatencySamples();

            // Noise with the bad sample at 0.5 s on one channel, and a second later another
            // burst, whose tail (or, for the modulator, whose sound) must still be heard.
            juce::AudioBuffer<float> signal (2, 4 * second);
            signal.clear();
            juce::AudioBuffer<float> burst (2, second / 2);
            fillNoise (burst, 9, 0.05f);

            for (const auto start : { 0, 2 * second })
                for (int ch = 0; ch < 2; ++ch)
                    signal.copyFrom (ch, start, burst, ch, 0, burst.getNumSamples());

            signal.setSample (0, second / 2, bad);
            signal.setSample (1, second / 2 + 1, bad);

            f.render (signal, 512);

            EXPECT_EQ (firstNonFinite (signal), -1);

            // The second burst plays from 2 s to 2.5 s, heard L samples later.
            const auto heardFrom = 2 * second + latency;
            const auto during = rms (signal, heardFrom + second / 10, heardFrom + second / 2);
            EXPECT_GT (during, 0.01f) << "the effect still sounds";

            if (setup.hasTail)
                EXPECT_GT (rms (signal, heardFrom + second / 2 + second / 20, heardFrom + second), 1.0e-4f)
                    << "and leaves a tail";
        }
    }
}
} // namespace velunor

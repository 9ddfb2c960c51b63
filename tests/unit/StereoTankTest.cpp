#include "dsp/StereoTank.h"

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

    StereoTank makeTank (ReverbSettings settings)
    {
        StereoTank tank;
        tank.settings = settings;
        tank.prepare (rate);
        return tank;
    }

    double correlation (const std::vector<float>& a, const std::vector<float>& b)
    {
        double ab = 0, aa = 0, bb = 0;

        for (size_t i = 0; i < a.size(); ++i)
        {
            ab += (double) a[i] * b[i];
            aa += (double) a[i] * a[i];
            bb += (double) b[i] * b[i];
        }

        return ab / std::sqrt (aa * bb);
    }

    // Left and right output for the same noise on both inputs; the first second is skipped.
    void runOnSharedNoise (StereoTank& tank, std::vector<float>& left, std::vector<float>& right)
    {
        juce::Random random (11);

        for (int i = 0; i < (int) rate * 3; ++i)
        {
            const auto x = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
            float l = 0.0f, r = 0.0f;
            tank.processSample (x, x, l, r);

            if (i >= (int) rate)
            {
                left.push_back (l);
                right.push_back (r);
            }
        }
    }
} // namespace

TEST (StereoTank, DerivedValues)
{
    struct Case
    {
        float size, decay;
        float sizeScale, gains[3], crossFeed;
    };
    const Case cases[] = {
        { 0.5f, 3.5f, 1.225f, { 0.8093f, 0.8511f, 0.8861f }, 0.0113f }, // as constructed
        { 1.0f, 26.0f, 1.9f, { 0.9568f, 0.9669f, 0.9751f }, 0.0f },      // a gain beyond 0.92: no coupling
        { 0.0f, 0.2f, 0.55f, { 0.1897f, 0.2817f, 0.3868f }, 0.1777f },  // the first bound limits it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        StereoTank tank;
        tank.settings.size = c.size;
        tank.settings.decaySeconds = c.decay;
        tank.prepare (rate);

        EXPECT_NEAR (tank.sizeScale, c.sizeScale, 1e-6f);

        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR (tank.decayGains[(size_t) j], c.gains[j], 6e-5f) << j;

        EXPECT_NEAR (tank.crossFeed, c.crossFeed, 6e-5f);
        EXPECT_NEAR (tank.dampCutoff, 8550.0f, 1e-3f);
        EXPECT_NEAR (tank.lfoDepth, 23.04f, 1e-4f);
        EXPECT_NEAR (tank.preDelaySamples, 720.0f, 1e-4f);
    }

    // The constructed settings, and what setParameters rewrites.
    StereoTank tank;
    EXPECT_FLOAT_EQ (tank.settings.size, 0.5f);
    ReverbSettings s;
    s.size = 1.0f;
    s.damping = 1.0f;
    s.modulation = 1.0f;
    s.preDelayMs = 0.0f;
    tank.prepare (rate);
    tank.setParameters (s);
    EXPECT_FLOAT_EQ (tank.sizeScale, 1.9f);
    EXPECT_FLOAT_EQ (tank.dampCutoff, 2500.0f);
    EXPECT_FLOAT_EQ (tank.lfoDepth, 76.8f);
    EXPECT_FLOAT_EQ (tank.preDelaySamples, 0.0f);
}

TEST (StereoTank, SilenceAfterResetIsSilence)
{
    auto tank = makeTank ({});
    juce::Random random (5);
    float l = 0.0f, r = 0.0f;

    for (int i = 0; i < 20000; ++i)
        tank.processSample (random.nextFloat(), random.nextFloat(), l, r);

    ASSERT_NE (l, 0.0f);
    tank.reset();

    for (int i = 0; i < 20000; ++i)
    {
        tank.processSample (0.0f, 0.0f, l, r);
        ASSERT_EQ (l, 0.0f) << i;
        ASSERT_EQ (r, 0.0f) << i;
    }
}

TEST (StereoTank, ImpulseFirstArrivesThroughLineOneAtHalfWeight)
{
    // Line 1 (66.7 ms x 1.225, plus the right side's -0.9 ms) is the shorter of the two lines fed
    // from the input; it carries the half-level impulse through tanh, damper and DC blocker.
    ReverbSettings s;
    s.size = 0.5f;
    s.modulation = 0.0f;
    auto tank = makeTank (s);

    const auto damper = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 8550.0f / (float) rate);
    const auto blocker = std::exp (-juce::MathConstants<float>::twoPi * 90.0f / (float) rate);
    const auto written = std::tanh (0.5f) * damper * blocker;

    std::vector<float> left, right;

    for (int i = 0; i < 6000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        tank.processSample (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, l, r);
        left.push_back (l);
        right.push_back (r);
    }

    struct Side { const std::vector<float>* out; double offsetMs; };

    for (const auto& side : { Side { &left, 0.0 }, Side { &right, -0.9 } })
    {
        const auto arrival = 720.0 + (1.225 * 66.7 + side.offsetMs) * 0.001 * rate;
        const auto first = (int) std::floor (arrival);
        const auto& out = *side.out;
        SCOPED_TRACE (arrival);

        for (int i = 0; i < first; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << i;

        // The interpolated read gives the first sample the share of the impulse that lies before
        // the fractional arrival time, at half weight.
        const auto share = (float) (first + 1 - arrival);
        EXPECT_NEAR (out[(size_t) first], 0.5f * share * written, 0.01f * 0.5f * share * written);
    }
}

TEST (StereoTank, RunsTakenAheadGiveTheSamplesOfOneSampleAtATime)
{
    // The shimmer engine takes a run's outputs before it knows the run's inputs; the pre-delay
    // makes that possible for runs of up to runLimit() samples.
    for (const auto sampleRate : { 48000.0, 44100.0, 8000.0 })
    {
        SCOPED_TRACE (sampleRate);
        StereoTank single, ahead;

        for (auto* tank : { &single, &ahead })
        {
            tank->prepare (sampleRate);
            tank->setParameters ({ true, 0.2f, 4.0f, 0.4f, 15.0f, 1.0f, 1.0f });
        }

        ASSERT_GE (ahead.runLimit(), 1);
        ASSERT_LE (ahead.runLimit(), (int) ahead.preDelaySamples - 1);

        juce::Random noise (3);
        std::vector<float> inL (30000), inR (30000);

        for (size_t i = 0; i < inL.size(); ++i)
        {
            inL[i] = noise.nextFloat() - 0.5f;
            inR[i] = noise.nextFloat() - 0.5f;
        }

        const int runLengths[] = { ahead.runLimit(), 1, 37, ahead.runLimit() - 1 };

        for (size_t start = 0, r = 0; start < inL.size(); ++r)
        {
            const auto n = std::min ((size_t) std::max (1, runLengths[r % std::size (runLengths)]), inL.size() - start);

            for (size_t i = 0; i < n; ++i)
            {
                float l, r2, expectedL, expectedR;
                ahead.processAhead ((int) i, l, r2);
                single.processSample (inL[start + i], inR[start + i], expectedL, expectedR);
                ASSERT_EQ (l, expectedL) << "sample " << start + i;
                ASSERT_EQ (r2, expectedR) << "sample " << start + i;
            }

            for (size_t i = 0; i < n; ++i)
                ahead.writeInput (inL[start + i], inR[start + i]);

            start += n;
        }
    }
}

TEST (StereoTank, SidesDecorrelateOnTheSameInput)
{
    // Only the right side's line offsets and opposite oscillator phase tell the two apart.
    std::vector<float> left, right;
    auto tank = makeTank ({});
    runOnSharedNoise (tank, left, right);
    const auto spread = correlation (left, right);
    std::cout << "[ measured ] left/right correlation on a shared input: " << spread << "\n";
    EXPECT_LT (std::abs (spread), 0.3);

    // Without them the sides are the same tank.
    std::vector<float> sameLeft, sameRight;
    auto same = makeTank ({});
    same.channelB.offsetMs = { 0.0f, 0.0f, 0.0f };
    same.channelB.lfoPhase = 0.0;
    runOnSharedNoise (same, sameLeft, sameRight);
    EXPECT_EQ (sameLeft, sameRight);
}
} // namespace velunor

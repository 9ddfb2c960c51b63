/*
 * Tests ModulatedAllpass sample by sample on filters built by makeAllpass. The checks are a pure
 * delay at gain zero, unity gain for a constant and unchanged energy, the last with a fixed delay
 * and then with a swept one.
 */
#include "dsp/ModulatedAllpass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velunor
{
namespace
{
    // The LFO runs at 0.37 Hz, so 48000 samples cover 0.37 of a cycle and not a full sweep.
    ModulatedAllpass makeAllpass (float baseDelay, float modDepth, float gain)
    {
        ModulatedAllpass allpass;
        allpass.line.prepare (48000.0, 0.05f);
        allpass.baseDelay = baseDelay;
        allpass.modDepth = modDepth;
        allpass.gain = gain;
        allpass.lfoPhase = 1.3;
        allpass.lfoIncrement = juce::MathConstants<double>::twoPi * 0.37 / 48000.0;
        return allpass;
    }
} // namespace

TEST (ModulatedAllpass, GainZeroIsAPlainDelayOfAtLeastOneSample)
{
    struct Case { float baseDelay; int expected; };
    // Delays of 0.3 and 0 come out as 1: the delay has a floor of one sample.
    const Case cases[] = { { 7.0f, 7 }, { 100.0f, 100 }, { 1.0f, 1 }, { 0.3f, 1 }, { 0.0f, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.baseDelay);
        auto allpass = makeAllpass (c.baseDelay, 0.0f, 0.0f);

        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (allpass.processSample (i == 0 ? 1.0f : 0.0f), i == c.expected ? 1.0f : 0.0f) << i;
    }
}

TEST (ModulatedAllpass, PassesAConstantUnchanged)
{
    for (const auto gain : { -0.9f, -0.3f, 0.35f, 0.6f, 0.95f })
    {
        SCOPED_TRACE (gain);
        auto allpass = makeAllpass (96.0f, 7.2f, gain);
        float y = 0.0f;

        // One second is about 500 passes through the 96-sample delay, so even at gain 0.95 the
        // start-up transient, about 0.95 to the power of 500, is far below the tolerance.
        for (int i = 0; i < 48000; ++i)
            y = allpass.processSample (0.7f);

        EXPECT_NEAR (y, 0.7f, 1e-5f);
    }
}

TEST (ModulatedAllpass, KeepsTheEnergyOfItsInput)
{
    // Unmodulated, the impulse response of an allpass carries exactly the impulse's energy.
    for (const auto gain : { 0.3f, 0.6f, 0.9f })
    {
        SCOPED_TRACE (gain);
        auto allpass = makeAllpass (37.0f, 0.0f, gain);
        double energy = 0.0;

        for (int i = 0; i < 48000; ++i)
        {
            const auto y = allpass.processSample (i == 0 ? 1.0f : 0.0f);
            energy += (double) y * y;
        }

        EXPECT_NEAR (energy, 1.0, 1e-5);
    }

    // Swept, it keeps the level of a tone. (Broadband noise loses about 1 dB: the linear
    // interpolation of a fractional read is a gentle low-pass, met again on every pass.)
    auto allpass = makeAllpass (96.0f, 7.2f, 0.6f);
    double in = 0.0, out = 0.0;

    for (int i = 0; i < 96000; ++i)
    {
        const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0);
        const auto y = allpass.processSample (x);

        // Skips 0.1 s, some 50 passes, so that the start-up transient does not count.
        if (i >= 4800)
        {
            in += (double) x * x;
            out += (double) y * y;
        }
    }

    // 0.05 dB allows a difference of about 1.2 percent in energy.
    EXPECT_NEAR (10.0 * std::log10 (out / in), 0.0, 0.05);
}
} // namespace velunor

#include "dsp/FastMath.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velunor
{
namespace
{
    // Distance in representable floats; both values must have the same sign.
    int ulpsApart (float a, float b)
    {
        std::int32_t ia, ib;
        std::memcpy (&ia, &a, sizeof (ia));
        std::memcpy (&ib, &b, sizeof (ib));
        return std::abs (ia - ib);
    }
} // namespace

// The oscillators' phases reach a little beyond two cycles before they wrap; the delay reads
// they modulate need the sine to the last bit of a float.
TEST (FastMath, SineMatchesTheLibraryToDoublePrecision)
{
    juce::Random random (7);
    double largest = 0.0;
    int floatMismatches = 0;
    constexpr int count = 200000;

    for (int i = 0; i < count; ++i)
    {
        const auto x = (random.nextDouble() * 2.0 - 1.0) * 4.0 * juce::MathConstants<double>::pi;
        largest = std::max (largest, std::abs (sine (x) - std::sin (x)));
        largest = std::max (largest, std::abs (cosine (x) - std::cos (x)));
        floatMismatches += (float) sine (x) != (float) std::sin (x) ? 1 : 0;
    }

    EXPECT_LT (largest, 2.0e-15);
    EXPECT_LE (floatMismatches, count / 10000) << "rounded to float, nearly every value is the library's";

    for (const auto x : { 0.0, 1.0e-9, juce::MathConstants<double>::halfPi, juce::MathConstants<double>::pi, 9.8, 100.0 })
        EXPECT_NEAR (sine (x), std::sin (x), 1.0e-14) << x;
}

// The float cosines shape gains (grain windows, the tremolo, the pan), where 3e-7 is far below
// anything audible; the ends of a cycle are exact, so a closed gate stays closed.
TEST (FastMath, FloatCosinesWithin3e7AndExactAtTheTurns)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    double largest = 0.0;

    for (int i = 0; i <= 100000; ++i)
    {
        const auto u = (float) i / 100000.0f;
        largest = std::max (largest, std::abs ((double) halfCycleSine (u) - std::sin (pi * (double) u)));
        largest = std::max (largest, std::abs ((double) cosineHalfTurns (u - 0.5f) - std::cos (pi * (double) (u - 0.5f))));

        const auto x = 6.0f * u - 3.0f;
        largest = std::max (largest, std::abs ((double) cosineTurns (x) - std::cos (2.0 * pi * (double) x)));
    }

    EXPECT_LT (largest, 3.0e-7);

    for (const auto x : { 0.0f, 1.0f, -2.0f })
        EXPECT_EQ (cosineTurns (x), 1.0f) << x;

    for (const auto x : { 0.5f, -0.5f, 1.5f })
        EXPECT_EQ (cosineTurns (x), -1.0f) << x;
}

TEST (FastMath, ExpWithinTwoUlpsAndDecibelsWithinOnePartPerMillion)
{
    int worstExp = 0;

    for (int i = 0; i <= 400000; ++i)
    {
        const auto x = -87.0f + 175.0f * (float) i / 400000.0f;
        worstExp = std::max (worstExp, ulpsApart (fastExp (x), std::exp (x)));
    }

    EXPECT_LE (worstExp, 2);

    double worstRatio = 0.0;

    for (int i = 0; i <= 10000; ++i)
    {
        const auto dB = -100.0f + 140.0f * (float) i / 10000.0f;
        worstRatio = std::max (worstRatio, std::abs ((double) fastDecibelsToGain (dB) / std::pow (10.0, dB / 20.0) - 1.0));
    }

    EXPECT_LT (worstRatio, 1.0e-6);
}

// The shimmer's level detector reads its envelope in decibels every sample.
TEST (FastMath, GainToDecibelsIsTheNearestFloatNearlyAlwaysAndExactAtUnity)
{
    juce::Random random (11);
    double largest = 0.0;
    int floatMismatches = 0;
    constexpr int count = 200000;

    for (int i = 0; i < count; ++i)
    {
        // Every binade of the normal floats.
        const auto x = std::ldexp (1.0f + random.nextFloat(), random.nextInt ({ -126, 128 }));
        const auto exact = 20.0 * std::log10 ((double) x);
        const auto fast = fastGainToDecibels (x);
        largest = std::max (largest, std::abs ((double) fast - exact) / std::max (1.0, std::abs (exact)));
        floatMismatches += fast != (float) exact ? 1 : 0;
    }

    EXPECT_LT (largest, 1.0e-7);
    EXPECT_LE (floatMismatches, count / 10000);

    for (const auto x : { 1.41421354f, 1.41421366f, 0.70710677f, 1.0e-30f, 3.0e38f, 0.01f, 0.5f })
        EXPECT_EQ (fastGainToDecibels (x), (float) (20.0 * std::log10 ((double) x))) << x;

    EXPECT_EQ (fastGainToDecibels (1.0f), 0.0f);
    EXPECT_LT (fastGainToDecibels (0.0f), -750.0f);
}

// The tanh saturates feedback loops, where an error would be fed round again and again.
TEST (FastMath, TanhWithinSixUlpsAndExactlyOneAtTheEnds)
{
    int worst = 0;

    for (int i = 0; i <= 400000; ++i)
    {
        const auto x = -12.0f + 24.0f * (float) i / 400000.0f;
        worst = std::max (worst, ulpsApart (fastTanh (x), std::tanh (x)));
        ASSERT_EQ (fastTanh (-x), -fastTanh (x)) << x;
    }

    EXPECT_LE (worst, 6);

    for (const auto x : { 1.0e-30f, 1.0e-10f, 0.0f })
        EXPECT_EQ (fastTanh (x), x);

    // The vector form gives the same values.
    const auto v = fastTanh (Floats4 { -3.0f, 0.1f, 0.7f, 20.0f });

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (v[k], fastTanh ((Floats4 { -3.0f, 0.1f, 0.7f, 20.0f })[k]));

    for (const auto x : { 9.5f, 40.0f, 1.0e30f })
        EXPECT_EQ (fastTanh (x), 1.0f) << x;
}
} // namespace velunor

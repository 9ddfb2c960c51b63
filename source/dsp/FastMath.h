#pragma once

#include "dsp/VectorTypes.h"

// Inline replacements for the library's sin, tanh and exp in the per-sample loops. They are
// written without calls and without branches, so that a loop over lines, heads or voices can
// be vectorised, and each is accurate enough that its result, rounded to float where the
// callers round it, is what the library function gives (FastMathTest bounds every one).

namespace velunor
{
// sin x for |x| < 2^31 x 2 pi, within about 1e-15 of the exact value: rounded to float it is the
// correctly rounded sine nearly always. Whole turns are taken off, and with u = x - pi in
// [-pi, pi), sin x = -sin u = -sign(u) cos(|u| - pi/2): one even polynomial of degree 16 (a
// Chebyshev fit of cos on [-pi/2, pi/2]). Its choices pick constants or results, never whether
// to compute, so a loop of sines can be vectorised.
VELUNOR_ALWAYS_INLINE double sine (double x) noexcept
{
    constexpr double pi = 3.141592653589793;
    constexpr double halfPi = 1.5707963267948966;
    constexpr double twoPi = 6.283185307179586;
    constexpr double turnsPerRadian = 0.15915494309189535;

    x -= twoPi * (double) (int) (x * turnsPerRadian);
    x += x < 0.0 ? twoPi : 0.0; // [0, 2 pi)
    const auto u = x - pi;
    const auto w = (u < 0.0 ? -u : u) - halfPi;

    const auto z = w * w;
    auto p = 4.6089770030017970304e-14;
    p = p * z - 1.1462901901757274785e-11;
    p = p * z + 2.0876561839933163279e-9;
    p = p * z - 2.7557316391025750805e-7;
    p = p * z + 0.000024801587277414924404;
    p = p * z - 0.0013888888888772989911;
    p = p * z + 0.04166666666666388234;
    p = p * z - 0.49999999999999974243;
    p = p * z + 0.99999999999999999608;
    return u < 0.0 ? p : -p;
}

// cos x, as the sine a quarter cycle on.
VELUNOR_ALWAYS_INLINE double cosine (double x) noexcept
{
    return sine (x + 1.5707963267948966);
}

// cos(pi w) for -1/2 <= w <= 1/2, within 3e-7 and exactly 1 at w = 0: an even polynomial of
// degree 10 (a Chebyshev fit). For a float or a vector of floats.
template <typename Float>
VELUNOR_ALWAYS_INLINE Float cosineHalfTurns (Float w) noexcept
{
    const auto z = w * w;
    auto p = z * -0.024395932097550444f + 0.23493706859508651f;
    p = p * z - 1.3352119493905503f;
    p = p * z + 4.0587091547631343f;
    p = p * z - 4.9348021369289456f;
    p = p * z + 0.99999999977915403f;
    return p;
}

// sin(pi u) for 0 <= u <= 1: the half cycle of a grain window.
template <typename Float>
VELUNOR_ALWAYS_INLINE Float halfCycleSine (Float u) noexcept
{
    return cosineHalfTurns (u - 0.5f);
}

// cos(2 pi x) for any float x of moderate size, within 3e-7; exactly 1 at whole turns and -1 at
// half turns. The fraction of a turn is folded into [0, 1/4] with a sign, all exactly.
VELUNOR_ALWAYS_INLINE float cosineTurns (float x) noexcept
{
    auto r = x - (float) (int) x;
    r += r < 0.0f ? 1.0f : 0.0f;        // [0, 1)
    const auto y = r > 0.5f ? 1.0f - r : r; // [0, 1/2], the same cosine
    const auto flip = y > 0.25f;
    const auto c = cosineHalfTurns (2.0f * (flip ? 0.5f - y : y));
    return flip ? -c : c;
}

// e^x within 2 ulp for -87 <= x <= 88; inputs beyond are taken at those ends. x = n ln 2 + r
// with |r| <= ln 2 / 2 (ln 2 split in two so that n ln 2 is exact), e^r by a degree 6 fit, and
// 2^n put straight into the exponent bits. For a float or a vector of floats.
template <typename Float>
VELUNOR_ALWAYS_INLINE Float fastExp (Float x) noexcept
{
    const Float zero {};
    x = select (x < zero - 87.0f, zero - 87.0f, select (x > zero + 88.0f, zero + 88.0f, x));
    const auto t = x * 1.44269504f;
    const auto n = toInts (t + select (t < zero, zero - 0.5f, zero + 0.5f));
    const auto nf = toFloats (n);
    const auto r = (x - nf * 0.693145751953125f) - nf * 1.428606765330187e-6f;

    auto p = r * 0.0013941108433972675f + 0.0083751263981533357f;
    p = p * r + 0.041666352896775157f;
    p = p * r + 0.16666415514653275f;
    p = p * r + 0.50000000471177577f;
    p = p * r + 1.0000000377162138f;
    p = p * r + 1.0f;

    return p * floatFromBits ((n + 127) << 23);
}

// 10^(dB / 20).
VELUNOR_ALWAYS_INLINE float fastDecibelsToGain (float dB) noexcept
{
    return fastExp (dB * 0.115129255f);
}

// 20 log10 x for a positive normal float x (zero and subnormals read as about -760 dB): within
// 1e-9 dB before it is rounded to float, so nearly always the float nearest the exact value,
// and exactly 0 at x = 1. With x = 2^e m and m folded into [sqrt(1/2), sqrt(2)), both exactly,
// ln m = 2 atanh t for t = (m - 1) / (m + 1), |t| < 0.172: its series to t^11, in double.
VELUNOR_ALWAYS_INLINE float fastGainToDecibels (float x) noexcept
{
    const auto bits = __builtin_bit_cast (int, x);
    const auto mantissa = floatFromBits ((bits & 0x007fffff) | 0x3f800000); // [1, 2)
    const auto fold = mantissa > 1.41421356f;
    const auto m = (double) (fold ? 0.5f * mantissa : mantissa);
    const auto e = (double) ((bits >> 23) - (fold ? 126 : 127));

    const auto t = (m - 1.0) / (m + 1.0);
    const auto z = t * t;
    auto p = z * (1.0 / 11.0) + 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    p = p * z + 1.0;
    const auto lnX = e * 0.6931471805599453 + 2.0 * t * p;
    return (float) (lnX * 8.685889638065037); // 20 / ln 10
}

// tanh x within 6 ulp of the float result (3.6e-7 relative): x P(x^2) / Q(x^2), a rational fit
// of degree 11 over 8 on [-9.5, 9.5] (relative error 4.3e-9 before rounding), with the input
// held inside that range, beyond which the float tanh is exactly +-1, and the result inside
// [-1, 1]. No branch and no exponential. For a float or a vector of floats.
template <typename Float>
VELUNOR_ALWAYS_INLINE Float fastTanh (Float x) noexcept
{
    const Float zero {};
    const auto limit = zero + 9.5f;
    const auto a = select (x < -limit, -limit, select (limit < x, limit, x));
    const auto z = a * a;

    auto p = z * -1.0343482914295403e-11f + 2.7975357930222981e-8f;
    p = p * z + 2.6895110764186122e-5f;
    p = p * z + 0.0038125788702274797f;
    p = p * z + 0.13635295156668188f;
    p = p * z + 0.99999999860442464f;

    auto q = z * 1.2104558459716944e-6f + 0.00038407500707324388f;
    q = q * z + 0.027041374487592245f;
    q = q * z + 0.46968626069881585f;
    q = q * z + 1.0f;

    const auto one = zero + 1.0f;
    const auto t = a * p / q;
    return select (t < -one, -one, select (one < t, one, t));
}
} // namespace velunor

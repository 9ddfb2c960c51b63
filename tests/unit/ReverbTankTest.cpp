#include "dsp/ReverbTank.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace velunor
{
namespace
{
    constexpr double rate = 48000.0;

    ReverbTank makeTank (ReverbSettings settings, double sampleRate = rate)
    {
        ReverbTank tank;
        tank.settings = settings;
        tank.prepare (sampleRate);
        return tank;
    }

    struct Response
    {
        std::vector<float> left, right;
    };

    // The wet output for a unit impulse on both inputs.
    Response impulseResponse (ReverbTank& tank, int length)
    {
        Response r { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };

        for (int i = 0; i < length; ++i)
            tank.tick (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, r.left[(size_t) i], r.right[(size_t) i]);

        return r;
    }

    int firstNonZero (const std::vector<float>& x)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != 0.0f)
                return (int) i;

        return -1;
    }

    // 60 dB decay time by Schroeder backward integration of both channels' energy, from a
    // straight-line fit of the integrated level between -15 dB and -45 dB: the early reflections
    // and the first sparse pass through the lines are over by -15 dB even at short decays. With a
    // band centre the response is first filtered to that octave (three band-pass sections, so
    // that the faster-decaying treble does not leak in), as room decay times are quoted.
    double measureT60 (const Response& r, double sampleRate, double bandHz = 0.0)
    {
        const auto n = r.left.size();
        const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (
            sampleRate, (float) juce::jmax (bandHz, 1.0), juce::MathConstants<float>::sqrt2);
        juce::dsp::IIR::Filter<float> filters[6];

        for (auto& filter : filters)
            filter.coefficients = coefficients;

        std::vector<double> energy (n);

        for (size_t i = 0; i < n; ++i)
        {
            auto left = r.left[i], right = r.right[i];

            if (bandHz > 0.0)
                for (size_t k = 0; k < 3; ++k)
                {
                    left = filters[k].processSample (left);
                    right = filters[k + 3].processSample (right);
                }

            energy[i] = (double) left * left + (double) right * right;
        }

        for (size_t i = n - 1; i-- > 0;)
            energy[i] += energy[i + 1];

        double st = 0, sl = 0, stt = 0, stl = 0;
        int count = 0;

        for (size_t i = 0; i < n; ++i)
        {
            const auto level = 10.0 * std::log10 (energy[i] / energy[0]);

            if (level > -15.0)
                continue;

            if (level < -45.0)
                break;

            const auto t = (double) i / sampleRate;
            st += t;
            sl += level;
            stt += t * t;
            stl += t * level;
            ++count;
        }

        const auto slope = (count * stl - st * sl) / (count * stt - st * st);
        return -60.0 / slope;
    }

    double sineGainDb (PeakingBiquad filter, double sampleRate, double frequency)
    {
        double peak = 0.0;
        const int length = (int) sampleRate;

        for (int i = 0; i < length; ++i)
        {
            const auto y = filter.processSample ((float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

            if (i > length / 2)
                peak = std::max (peak, (double) std::abs (y));
        }

        return 20.0 * std::log10 (peak);
    }
} // namespace

TEST (ReverbTank, ImpulseArrivesAfterPreDelayPlusTheFirstEarlyTapLeftOfCentre)
{
    // The first sound is early tap 0: 5.3 ms x sizeScale (1.0975 at size 0.65), panned 18 degrees
    // from the left, so the two sides start in the ratio cos 18 / sin 18.
    const auto tapSamples = 5.3 * 0.001 * rate * 1.0975;
    const double ratio = std::cos (juce::degreesToRadians (18.0)) / std::sin (juce::degreesToRadians (18.0));

    for (const auto preDelayMs : { 0.0f, 15.0f, 100.0f, 250.0f })
    {
        SCOPED_TRACE (preDelayMs);
        ReverbSettings s;
        s.preDelayMs = preDelayMs;
        auto tank = makeTank (s);
        EXPECT_FLOAT_EQ (tank.preDelaySamples, preDelayMs * 48.0f);

        const auto r = impulseResponse (tank, 13000);
        const auto expected = (int) std::floor (preDelayMs * 48.0 + tapSamples);
        ASSERT_EQ (firstNonZero (r.left), expected);
        ASSERT_EQ (firstNonZero (r.right), expected);
        EXPECT_NEAR (r.left[(size_t) expected] / r.right[(size_t) expected], ratio, 1e-3 * ratio);
    }

    // The processor's defaults: about 999 samples.
    auto tank = makeTank ({});
    EXPECT_EQ (firstNonZero (impulseResponse (tank, 2000).left), 999);
}

TEST (ReverbTank, ModulationZeroKeepsTheNominalLineLengths)
{
    // Line 0 is the shortest and feeds the left output: at size 0.65 it is 1564.6 samples long,
    // so its first echo peaks 720 + 1565 samples after the impulse. Modulation moves it later,
    // since both of line 0's oscillators start at phase 0 and rise.
    auto peakNearLineZero = [] (float modulation)
    {
        ReverbSettings s;
        s.modulation = modulation;
        auto tank = makeTank (s);
        const auto r = impulseResponse (tank, 2360);
        int peak = 2200;

        for (int i = 2200; i < 2360; ++i)
            if (std::abs (r.left[(size_t) i]) > std::abs (r.left[(size_t) peak]))
                peak = i;

        return peak;
    };

    EXPECT_EQ (peakNearLineZero (0.0f), 2285);
    EXPECT_GE (peakNearLineZero (1.0f), 2291);
}

TEST (ReverbTank, EqualPowerMixOnStereoAndMonoBuffers)
{
    for (const auto mix : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        for (const auto channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (mix) + " mix, channels " + juce::String (channels));
            ReverbSettings s;
            s.enabled = true;
            s.mix = mix;
            auto tank = makeTank (s);
            auto reference = makeTank (s);

            juce::AudioBuffer<float> buffer (channels, 4096);
            juce::Random random (7);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            const auto input = buffer;
            tank.process (buffer);

            const auto dryGain = std::cos (mix * juce::MathConstants<float>::halfPi);
            const auto wetGain = std::sin (mix * juce::MathConstants<float>::halfPi);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto inL = input.getSample (0, i);
                const auto inR = input.getSample (channels - 1, i);
                float wetL = 0.0f, wetR = 0.0f;
                reference.tick (inL, inR, wetL, wetR);

                if (mix == 0.0f)
                {
                    ASSERT_EQ (buffer.getSample (0, i), inL) << i;
                }
                else if (mix == 1.0f)
                {
                    ASSERT_EQ (buffer.getSample (0, i), wetL) << i;
                }
                else
                {
                    ASSERT_NEAR (buffer.getSample (0, i), inL * dryGain + wetL * wetGain, 1e-6f) << i;
                }

                if (channels == 2)
                {
                    ASSERT_NEAR (buffer.getSample (1, i), inR * dryGain + wetR * wetGain, 1e-6f) << i;
                }
            }
        }
    }
}

TEST (ReverbTank, DisabledLeavesTheBufferAndFreezesTheTail)
{
    ReverbSettings s;
    s.enabled = true;
    s.mix = 1.0f;
    auto frozen = makeTank (s);
    auto continuous = makeTank (s);

    juce::AudioBuffer<float> a (2, 1024), b (2, 1024);
    a.clear();
    a.setSample (0, 0, 1.0f);
    a.setSample (1, 0, -0.5f);
    b.makeCopyOf (a);
    frozen.process (a);
    continuous.process (b);

    // Off for a while: whatever comes in goes out bit for bit, and nothing inside moves on.
    frozen.settings.enabled = false;

    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> noise (2, 512);
        juce::Random random (block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        const auto input = noise;
        frozen.process (noise);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (noise.getReadPointer (ch), input.getReadPointer (ch), 512 * sizeof (float)), 0);
    }

    // On again: the tail continues exactly where it stopped.
    frozen.settings.enabled = true;

    for (int block = 0; block < 8; ++block)
    {
        a.clear();
        b.clear();
        frozen.process (a);
        continuous.process (b);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << block << " " << ch << " " << i;
    }

    EXPECT_GT (a.getMagnitude (0, 1024), 1e-4f);
}

TEST (ReverbTank, MeasuredDecayTimeFollowsTheSetting)
{
    // Each line loses 60 dB over the decay time whatever its length, and the reflection is
    // orthogonal, so the tank as a whole decays at that rate. On top of it every pass costs a
    // little more, rising with frequency: the damping low-pass and the linear interpolation of the
    // fractional line reads. In the 500 Hz octave both stay below 0.01 dB a pass (about 0.2 dB/s at
    // 18 passes a second, so at most 3 % of the 7.5 dB/s of an 8 s decay), and the fit itself
    // scatters by about 1 %: the 500 Hz T60 lies within 4 % of the setting. Broadband, with the
    // treble decaying faster, it comes out shorter.
    struct Case { float decay, size, damping, modulation; };
    const Case cases[] = {
        { 1.0f, 0.65f, 0.0f, 0.0f },  { 2.0f, 0.65f, 0.0f, 0.0f },   { 4.0f, 0.65f, 0.0f, 0.0f },
        { 1.0f, 0.2f, 0.0f, 0.3f },   { 4.0f, 1.0f, 0.0f, 0.3f },    { 2.0f, 0.65f, 0.45f, 0.3f },
        { 3.5f, 0.65f, 0.45f, 0.3f }, { 0.5f, 0.65f, 0.45f, 0.3f },  { 8.0f, 0.65f, 0.45f, 0.3f },
    };

    for (const auto& c : cases)
    {
        ReverbSettings s;
        s.decaySeconds = c.decay;
        s.size = c.size;
        s.damping = c.damping;
        s.modulation = c.modulation;
        auto tank = makeTank (s);
        const auto r = impulseResponse (tank, (int) (rate * c.decay * 1.5));
        const auto band = measureT60 (r, rate, 500.0);
        const auto broadband = measureT60 (r, rate);
        std::cout << "[ measured ] decay " << c.decay << " s, size " << c.size << ", damping " << c.damping
                  << ", modulation " << c.modulation << ": T60 " << band << " s at 500 Hz, " << broadband
                  << " s broadband\n";
        EXPECT_NEAR (band, c.decay, 0.04 * c.decay) << c.decay << " " << c.size << " " << c.damping;
        EXPECT_LT (broadband, band);
    }
}

TEST (ReverbTank, DampingShortensTheTreble)
{
    // The damping low-pass sits in every loop: the 4 kHz octave dies away faster than 500 Hz,
    // much faster at full damping (a 1200 Hz cutoff).
    struct Case { float damping; double most; };
    const Case cases[] = { { 0.45f, 0.75 }, { 1.0f, 0.2 } };

    for (const auto& c : cases)
    {
        ReverbSettings s;
        s.damping = c.damping;
        auto tank = makeTank (s);
        const auto r = impulseResponse (tank, (int) (rate * 5.0));
        const auto ratio = measureT60 (r, rate, 4000.0) / measureT60 (r, rate, 500.0);
        std::cout << "[ measured ] damping " << c.damping << ": T60 at 4 kHz / at 500 Hz = " << ratio << "\n";
        EXPECT_LT (ratio, c.most);
    }
}

TEST (ReverbTank, GainCapShortensVeryLongDecays)
{
    // The cap of 0.985 stops a line of length t from decaying slower than 60 dB in
    // 3 t / -log10 (0.985) = 457 t. At size 0 every line (10.4 ms to 25.8 ms) is capped at a 30 s
    // setting: 4.75 s to 11.8 s. At size 1 lines 0 to 5 (44.6 ms to 62 ms) are capped, 20.4 s to
    // 28.3 s, and the rest reach 30 s. Run at 24 kHz, where damping 0 leaves the lines undamped.
    struct Case { float size; double lowest, highest; };
    const Case cases[] = { { 0.0f, 4.75, 11.8 }, { 1.0f, 20.4, 30.0 } };

    for (const auto& c : cases)
    {
        ReverbSettings s;
        s.decaySeconds = 30.0f;
        s.size = c.size;
        s.damping = 0.0f;
        auto tank = makeTank (s, 24000.0);
        const auto r = impulseResponse (tank, (int) (24000.0 * c.highest));
        const auto t60 = measureT60 (r, 24000.0, 500.0);
        std::cout << "[ measured ] decay 30 s, size " << c.size << ": T60 " << t60 << " s at 500 Hz (capped)\n";
        EXPECT_GT (t60, c.lowest);
        EXPECT_LT (t60, c.highest);
    }
}

TEST (ReverbTank, LongestDecayAtFullSizeStaysBounded)
{
    ReverbSettings s;
    s.enabled = true;
    s.mix = 1.0f;
    s.decaySeconds = 30.0f;
    s.size = 1.0f;
    s.damping = 0.0f;
    s.modulation = 1.0f;
    auto tank = makeTank (s);

    // 20 s of full-scale noise, then 10 s of silence.
    juce::AudioBuffer<float> buffer (2, 4800);
    juce::Random random (3);
    float peak = 0.0f;

    for (int block = 0; block < 300; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, block < 200 ? random.nextFloat() * 2.0f - 1.0f : 0.0f);

        tank.process (buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << block;

        peak = std::max (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
    }

    std::cout << "[ measured ] 20 s of full-scale noise at decay 30 s, size 1: wet peak " << peak << "\n";
    // Every loop gain is at most 0.985 and the reflection is orthogonal, so nothing can build up:
    // a full-scale input settles at a wet peak of about 1.6.
    EXPECT_LT (peak, 4.0f);
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.01f); // the tail still rings
}

TEST (ReverbTank, OutputEqualisersCut295HzBySixDecibels)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto tank = makeTank ({}, sampleRate);

        for (const auto* eq : { &tank.eqL, &tank.eqR })
        {
            EXPECT_NEAR (sineGainDb (*eq, sampleRate, 295.0), -6.0, 0.05);
            EXPECT_NEAR (sineGainDb (*eq, sampleRate, 30.0), 0.0, 0.3);
            EXPECT_NEAR (sineGainDb (*eq, sampleRate, 5000.0), 0.0, 0.3);
        }
    }
}

// The modulated line lengths come from series about anchors rather than a sine per sample; the
// reads they steer turn a one-ulp change of a sine into a measurable change of the output, so
// every length must be the one the library's sine gives, across phase wraps and at every rate.
TEST (ReverbTank, ModulatedLineLengthsFollowTheLibrarySine)
{
    constexpr float twoPi = 6.2831855f;

    for (const auto sampleRate : { 8000.0, 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        ReverbSettings s;
        s.modulation = 1.0f;
        auto tank = makeTank (s, sampleRate);

        // Long enough for the fastest oscillators to wrap; a coarse step at the high rates.
        const auto length = (int) (8.0 * sampleRate);
        const auto step = sampleRate > 100000.0 ? 7 : 1;
        int mismatches = 0;
        float outL, outR;

        for (int n = 0; n < length; ++n)
        {
            const auto phaseA = tank.phaseA, phaseB = tank.phaseB;
            tank.tick (0.0f, 0.0f, outL, outR);

            if (n % step != 0)
                continue;

            for (size_t i = 0; i < (size_t) ReverbTank::numLines; ++i)
            {
                const auto sinB = (float) std::sin ((double) (twoPi * (float) phaseB[i]));
                const auto sinA = (float) std::sin ((double) (twoPi * (float) phaseA[i]));
                const auto expected = std::max (tank.nominalDelay[i] + (tank.modDepthB * sinB + tank.modDepthA * sinA), 1.0f);
                mismatches += tank.lineDelays[i] != expected ? 1 : 0;
            }
        }

        EXPECT_EQ (mismatches, 0);
    }
}

// A block runs in chunks whose reads of the lines all come before the chunk's writes; that holds
// only while no line is shorter than a chunk. Fully wet, the blocks must give exactly what the
// tank gives one sample at a time, for lines down to a sample long and at a low rate, where
// the chunks must shrink.
TEST (ReverbTank, BlocksGiveExactlyTheSamplesOfSingleTicks)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float size, modulation, preDelayMs;
    };

    const Case cases[] = { { "defaults", 48000.0, 0.65f, 0.3f, 15.0f },
                           { "largest, deepest", 44100.0, 1.0f, 1.0f, 0.0f },
                           { "smallest at 8 kHz", 8000.0, 0.0f, 1.0f, 0.0f },
                           { "lines a sample or two long", 48000.0, -0.3f, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbSettings s;
        s.enabled = true;
        s.mix = 1.0f;
        s.size = c.size;
        s.modulation = c.modulation;
        s.preDelayMs = c.preDelayMs;
        auto tank = makeTank (s, c.sampleRate);
        auto reference = makeTank (s, c.sampleRate);

        juce::Random random (11);
        int start = 0;

        for (const auto blockSize : { 1, 7, 256, 1000, 33, 512, 64 })
        {
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, start + i < 3000 ? random.nextFloat() - 0.5f : 0.0f);

            const auto input = buffer;
            tank.process (buffer);

            for (int i = 0; i < blockSize; ++i)
            {
                float wetL = 0.0f, wetR = 0.0f;
                reference.tick (input.getSample (0, i), input.getSample (1, i), wetL, wetR);
                ASSERT_EQ (buffer.getSample (0, i), wetL) << start + i;
                ASSERT_EQ (buffer.getSample (1, i), wetR) << start + i;
            }

            start += blockSize;
        }
    }
}
} // namespace velunor

/*
 * Checks the small signal-processing building blocks against values worked out independently:
 * closed-form gain formulas, integer-valued ramps through delay lines, and tables of edge cases.
 * The filter tests share one path: set the sample rate, then the cutoff or peak, run one sample at
 * a time, and compare the measured steady-state gain with the formula. The delay tests write known
 * values and derive from slot arithmetic what a read must return. Many tests read public fields
 * such as coefficients, the write index or the filter state directly, so renaming or re-deriving
 * those fields breaks them even if the sound is unchanged. Exact comparisons mark results that
 * must carry no rounding; tolerances mark those that may.
 */
#include "dsp/DspFunctions.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/FractionalDelayLine.h"
#include "dsp/LatencyDelay.h"
#include "dsp/OnePoleHighpass.h"
#include "dsp/OnePoleLowpass.h"
#include "dsp/PeakingBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace velunor
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Steady-state gain in dB of a filter for a sine at frequencyHz: one second to settle, then
    // the RMS ratio over one further second (a whole number of cycles for whole-Hz frequencies).
    template <typename Filter>
    double measuredGainDb (Filter& filter, double sampleRate, double frequencyHz)
    {
        // One second in samples, so it serves both as the settling time and as the measuring
        // window. A whole-Hz sine fits it a whole number of times, which keeps a partial cycle
        // from skewing the sums.
        const auto length = (int) sampleRate;
        double inSquares = 0.0, outSquares = 0.0;

        for (int i = 0; i < 2 * length; ++i)
        {
            // The phase comes from the index rather than from a running sum, so it does not drift
            // over the two seconds.
            const auto x = (float) std::sin (twoPi * frequencyHz * i / sampleRate);
            const auto y = filter.processSample (x);

            // The first second is run but not summed: it lets the start-up transient, and any
            // state the caller left in the filter, die away.
            if (i >= length)
            {
                inSquares += (double) x * x;
                outSquares += (double) y * y;
            }
        }

        // Both sums cover the same samples, so their ratio is already the squared RMS ratio; 10
        // log10 of it equals 20 log10 of the RMS ratio.
        return 10.0 * std::log10 (outSquares / inSquares);
    }

    // |H| in dB of a first-order section (n0 + n1 z^-1) / (1 - p z^-1) at frequencyHz.
    double firstOrderGainDb (double n0, double n1, double p, double sampleRate, double frequencyHz)
    {
        // This is z^-1 on the unit circle. At 0 Hz it is 1, so a lowpass with n0 = 1 - e and p = e
        // gives (1 - e) / (1 - e) = 0 dB, while a highpass with n0 = e and n1 = -e has a zero
        // numerator.
        const auto z1 = std::polar (1.0, -twoPi * frequencyHz / sampleRate);
        return 20.0 * std::log10 (std::abs ((n0 + n1 * z1) / (1.0 - p * z1)));
    }

    template <typename Filter>
    Filter withCutoff (double sampleRate, float cutoffHz)
    {
        Filter filter;
        // The rate has to be set before the cutoff, because setCutoff derives the coefficients
        // from the rate it finds at that moment.
        filter.sampleRate = sampleRate;
        filter.setCutoff (cutoffHz);
        return filter;
    }

    // The output after one second of a constant input.
    template <typename Filter>
    float settledOnConstant (Filter filter, float value)
    {
        // The filter was taken by value, so settling it leaves the caller's copy untouched. The
        // zero is returned as it is for a sample rate below 1, where the loop does not run.
        auto y = 0.0f;

        for (int i = 0; i < (int) filter.sampleRate; ++i)
            y = filter.processSample (value);

        return y;
    }

    // One channel of uniform noise from -1 up to, but not including, 1. A fixed seed yields the
    // same samples on each run, so a failing sample index can be reproduced.
    juce::AudioBuffer<float> seededNoise (int length, juce::int64 seed)
    {
        juce::AudioBuffer<float> noise (1, length);
        juce::Random random (seed);

        for (int i = 0; i < length; ++i)
            noise.setSample (0, i, 2.0f * random.nextFloat() - 1.0f);

        return noise;
    }
} // namespace

TEST (FractionalDelayLine, PrepareSizesForTheMaximumPlusFourSpareSamples)
{
    struct Case { double rate; float seconds; int size; };
    // The size is rate times seconds, rounded up, plus 4: 44100 * 8 + 4 = 352804. A maximum of
    // zero seconds still leaves the 4 spare slots.
    const Case cases[] = {
        { 44100.0, 8.0f, 352804 },
        { 48000.0, 8.0f, 384004 },
        { 1000.0, 0.0105f, 15 }, // 10.5 samples round up to 11
        { 96000.0, 0.0f, 4 },
    };

    for (const auto& c : cases)
    {
        FractionalDelayLine line;
        line.prepare (c.rate, c.seconds);
        EXPECT_EQ (line.buffer.getNumChannels(), 1);
        EXPECT_EQ (line.buffer.getNumSamples(), c.size) << c.rate << " Hz, " << c.seconds << " s";
        EXPECT_EQ (line.writeIndex, 0);
        EXPECT_DOUBLE_EQ (line.sampleRate, c.rate);
    }
}

TEST (FractionalDelayLine, PrepareAgainZeroesTheRingAndReusesLargeEnoughStorage)
{
    FractionalDelayLine line;
    line.prepare (1000.0, 0.1f);
    // The address is kept to detect a reallocation: it stays the same while the ring reuses its
    // memory.
    const auto* storage = line.buffer.getReadPointer (0);

    // Leaves non-zero samples and a write index away from 0, so that the checks after the next
    // prepare cannot pass on leftovers that happened to be zero.
    for (int i = 0; i < 57; ++i)
        line.write (1.0f + (float) i);

    for (const auto seconds : { 0.1f, 0.05f })
    {
        line.prepare (1000.0, seconds);
        EXPECT_EQ (line.writeIndex, 0);
        EXPECT_EQ (line.buffer.getReadPointer (0), storage) << "no new storage for a ring that fits";
        EXPECT_EQ (line.buffer.getMagnitude (0, 0, line.buffer.getNumSamples()), 0.0f);

        // Dirties the ring again for the shorter prepare of the next pass.
        for (int i = 0; i < 57; ++i)
            line.write (1.0f);
    }
}

TEST (FractionalDelayLine, ReadsRelateToWritesAsDelaysInSamples)
{
    // A ring of 14 slots; 20 writes of the values 1..20 wrap around it, so every read below crosses
    // the end of the storage somewhere. After the writes, a read of n returns the value n writes ago.
    FractionalDelayLine line;
    line.prepare (1000.0, 0.01f);
    ASSERT_EQ (line.buffer.getNumSamples(), 14);

    for (int i = 1; i <= 20; ++i)
        line.write ((float) i);

    // 20 writes modulo 14 slots leave the index at 6. Slots 0 to 5 now hold 15 to 20 and slots 6
    // to 13 hold 7 to 14; the expected values below follow from this layout. A delay of 7, for
    // example, reads slot 6 - 7 = -1, which wraps to slot 13 and the value 14.
    ASSERT_EQ (line.writeIndex, 6);

    struct Case { float delay; float expected; };
    const Case cases[] = {
        { 1.0f, 20.0f },   // the most recent write
        { 2.0f, 19.0f },
        { 1.5f, 19.5f },   // halfway between the last two writes
        { 1.25f, 19.75f },
        { 6.0f, 15.0f },   // the slot just before writeIndex 6: index 0
        { 6.5f, 14.5f },   // between the last slot of the ring and the first
        { 7.0f, 14.0f },   // the last slot of the ring
        { 12.0f, 9.0f },   // size - 2, the longest delay
        { 40.0f, 9.0f },   // beyond size - 2 reads as size - 2
        { 0.0f, 7.0f },    // the slot at writeIndex: the oldest sample
        { -3.0f, 7.0f },   // negative delays read as 0
        { 0.5f, 13.5f },   // between the oldest sample and the newest: the ring's seam
    };

    // Reading must not change the line, since one filled ring serves the whole table.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (line.read (c.delay), c.expected) << "delay " << c.delay;
}

TEST (FractionalDelayLine, ReadBeforeWriteDelaysAnImpulseByExactlyTheReadTime)
{
    struct Case { float delay; int whole; float fraction; };
    const Case cases[] = { { 1.0f, 1, 0.0f }, { 300.0f, 300, 0.0f }, { 44.25f, 44, 0.25f }, { 997.0f, 997, 0.0f } };

    for (const auto& c : cases)
    {
        FractionalDelayLine line;
        line.prepare (1000.0, 1.0f);
        std::vector<float> out;

        for (int i = 0; i < 1100; ++i)
        {
            // The read comes before the write, so a delay of 1 returns the previous sample. With
            // the order swapped, the same read would return the sample just written and the
            // impulse would arrive one sample early.
            out.push_back (line.read (c.delay));
            line.write (i == 0 ? 1.0f : 0.0f);
        }

        for (int i = 0; i < (int) out.size(); ++i)
        {
            // Linear interpolation splits the impulse over two samples: a delay of 44.25 gives
            // 0.75 at sample 44 and 0.25 at sample 45. For a whole delay the second share is 0.
            const auto expected = i == c.whole ? 1.0f - c.fraction : (i == c.whole + 1 ? c.fraction : 0.0f);
            ASSERT_FLOAT_EQ (out[(size_t) i], expected) << "delay " << c.delay << " sample " << i;
        }
    }
}

TEST (FractionalDelayLine, AtWriteIndexZeroADelayOfOneReadsTheLastSlot)
{
    FractionalDelayLine line;
    line.prepare (1000.0, 0.01f);

    for (int i = 1; i <= 14; ++i)
        line.write ((float) i);

    // 14 writes fill the 14 slots once and bring the index back to 0, so a delay of 1 must step
    // backwards across the start of the storage.
    ASSERT_EQ (line.writeIndex, 0);
    EXPECT_FLOAT_EQ (line.read (1.0f), 14.0f);
    EXPECT_FLOAT_EQ (line.read (0.5f), 7.5f); // between the oldest (1) and the newest (14)

    // The last slot held 14 until here, so reading 0 from it afterwards shows that clear wipes the
    // samples.
    line.clear();
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.read (1.0f), 0.0f);
}

// Blocks of every length up to the maximum, in place and into another buffer, each wrapping the
// ring at other places: the output is always the input exactly delay samples late.
TEST (LatencyDelay, EveryBlockComesOutExactlyTheDelayLate)
{
    struct Case { int delay, maxBlock; bool inPlace; };
    const Case cases[] = { { 0, 16, false }, { 0, 16, true }, { 1, 1, true }, { 37, 16, false },
                           { 37, 16, true }, { 5, 64, true }, { 1932, 512, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.delay) + " late, blocks up to " + juce::String (c.maxBlock) + (c.inPlace ? ", in place" : ""));
        LatencyDelay line;
        line.prepare (2, c.maxBlock, c.delay);

        const int total = 6 * (c.delay + c.maxBlock);
        juce::AudioBuffer<float> input (2, total), output (2, total);
        // Each sample is non-zero and distinct within its channel, and the channels lie 100000
        // apart, more than the longest total of 14664. A shift by one sample, swapped channels or
        // silence therefore shows up as a mismatch, and these whole numbers are exact in float.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                input.setSample (ch, i, (float) (1 + i + 100000 * ch));

        // Seeding with the delay makes the sequence of block lengths repeatable for each case.
        juce::Random lengths (c.delay);
        for (int start = 0; start < total;)
        {
            // nextInt gives 0 to maxBlock - 1, so adding 1 yields lengths from 1 to maxBlock; the
            // minimum cuts the last block to what remains.
            const auto n = std::min (total - start, 1 + lengths.nextInt (c.maxBlock));
            // These buffers refer to a stretch of the long ones without copying, so what process
            // writes to out lands directly in output.
            juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), 2, start, n);
            juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 2, start, n);

            if (c.inPlace)
            {
                // The block is copied into output first and then processed there, which leaves
                // input intact for the final comparison. The sizes match, so out goes on referring
                // to output's storage.
                out.makeCopyOf (in, true);
                line.process (out, out);
            }
            else
            {
                line.process (in, out);
            }

            start += n;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (output.getSample (ch, i), i < c.delay ? 0.0f : input.getSample (ch, i - c.delay))
                    << "channel " << ch << " sample " << i;
    }
}

TEST (OnePoleLowpass, UnrealisableCutoffsPassTheInputUnchanged)
{
    struct Case { double rate; float cutoff; };
    // Covers zero and negative cutoffs, cutoffs at or above half the rate, a rate of zero and NaN.
    // NaN needs its own case because ordered comparisons with it are false, so a plain "cutoff <=
    // 0" test lets it through.
    const Case cases[] = {
        { 48000.0, 0.0f }, { 48000.0, -100.0f }, { 48000.0, 24000.0f }, { 48000.0, 30000.0f },
        { 32000.0, 20000.0f }, { 0.0, 1000.0f }, { 48000.0, std::nanf ("") },
    };
    const auto noise = seededNoise (256, 11);

    for (const auto& c : cases)
    {
        OnePoleLowpass filter;
        filter.sampleRate = c.rate;
        // Coefficients of a working filter, so the test shows that setCutoff overwrites them with
        // the pass-through pair rather than returning early.
        filter.a0 = 0.3f; // a previous cutoff
        filter.b1 = 0.7f;
        filter.setCutoff (c.cutoff);
        EXPECT_EQ (filter.a0, 1.0f) << c.rate << " Hz rate, cutoff " << c.cutoff;
        EXPECT_EQ (filter.b1, 0.0f);

        for (int i = 0; i < noise.getNumSamples(); ++i)
            ASSERT_EQ (filter.processSample (noise.getSample (0, i)), noise.getSample (0, i));
    }
}

TEST (OnePoleLowpass, ResponseFollowsTheOnePoleFormula)
{
    struct Case { double rate; float cutoff; double frequency; };
    // The last case sits just below half of 48000 Hz and must still filter, where 24000 Hz passes
    // the input unchanged.
    const Case cases[] = {
        { 48000.0, 1000.0f, 100.0 }, { 48000.0, 1000.0f, 1000.0 }, { 48000.0, 1000.0f, 8000.0 },
        { 44100.0, 9000.0f, 9000.0 }, { 44100.0, 200.0f, 5000.0 }, { 48000.0, 23999.0f, 12000.0 },
    };

    for (const auto& c : cases)
    {
        OnePoleLowpass filter;
        filter.sampleRate = c.rate;
        filter.z = 0.25f;
        filter.setCutoff (c.cutoff);
        EXPECT_EQ (filter.z, 0.25f) << "the state is the owner's to reset";

        // For 1000 Hz at 48000 Hz this is exp (-0.1309) = 0.8773, giving a0 = 0.1227. Since a0 +
        // b1 = 1, a constant comes through at full level.
        const auto e = std::exp (-twoPi * c.cutoff / c.rate);
        EXPECT_NEAR (filter.b1, e, 1e-6);
        EXPECT_NEAR (filter.a0, 1.0 - e, 1e-6);
        // The expected gain comes from the digital formula, not from the usual -3 dB at the
        // cutoff: for 9000 Hz at 44100 Hz it is about -2.46 dB.
        EXPECT_NEAR (measuredGainDb (filter, c.rate, c.frequency), firstOrderGainDb (1.0 - e, 0.0, e, c.rate, c.frequency), 0.01)
            << c.cutoff << " Hz cutoff at " << c.frequency << " Hz";
    }

    EXPECT_NEAR (settledOnConstant (withCutoff<OnePoleLowpass> (48000.0, 500.0f), 1.0f), 1.0f, 1e-5f);
}

TEST (OnePoleHighpass, ConstructedItIsSilentAndAtCutoffZeroItPasses)
{
    const auto noise = seededNoise (256, 12);

    OnePoleHighpass constructed;
    for (int i = 0; i < noise.getNumSamples(); ++i)
        ASSERT_EQ (constructed.processSample (noise.getSample (0, i)), 0.0f);

    struct Case { double rate; float cutoff; };
    const Case cases[] = { { 48000.0, 0.0f }, { 48000.0, -20.0f }, { 0.0, 80.0f }, { 48000.0, std::nanf ("") } };

    for (const auto& c : cases)
    {
        auto filter = withCutoff<OnePoleHighpass> (c.rate, c.cutoff);
        EXPECT_EQ (filter.coeff, 1.0f) << c.rate << " Hz rate, cutoff " << c.cutoff;

        // With a coefficient of 1 the output is the previous output plus the change in the input,
        // which adds up to the input itself. The additions round a little each time, hence a
        // tolerance here where the lowpass is compared exactly.
        for (int i = 0; i < noise.getNumSamples(); ++i)
            ASSERT_NEAR (filter.processSample (noise.getSample (0, i)), noise.getSample (0, i), 1e-5f);
    }
}

TEST (OnePoleHighpass, ResponseFollowsTheOnePoleFormulaAndBlocksDc)
{
    struct Case { double rate; float cutoff; double frequency; };
    const Case cases[] = {
        { 48000.0, 80.0f, 20.0 }, { 48000.0, 80.0f, 80.0 }, { 48000.0, 80.0f, 1000.0 },
        { 44100.0, 2000.0f, 500.0 }, { 44100.0, 2000.0f, 15000.0 },
        { 32000.0, 20000.0f, 1000.0 }, // no test against half the rate: a very steep cut
    };

    for (const auto& c : cases)
    {
        auto filter = withCutoff<OnePoleHighpass> (c.rate, c.cutoff);
        const auto e = std::exp (-twoPi * c.cutoff / c.rate);
        EXPECT_NEAR (filter.coeff, e, 1e-6);
        // The arguments describe y = e * (previous y + x - previous x). The difference of inputs
        // is what removes a constant.
        EXPECT_NEAR (measuredGainDb (filter, c.rate, c.frequency), firstOrderGainDb (e, -e, e, c.rate, c.frequency), 0.01)
            << c.cutoff << " Hz cutoff at " << c.frequency << " Hz";
    }

    EXPECT_NEAR (settledOnConstant (withCutoff<OnePoleHighpass> (48000.0, 80.0f), 1.0f), 0.0f, 1e-6f);
}

TEST (PeakingBiquad, ZeroDecibelsIsTheIdentityForEveryFrequencyAndQ)
{
    struct Case { float frequency, q; };
    // 30000 Hz lies above half of the 44100 Hz rate used here, so the identity has to hold even
    // for a centre frequency the rate cannot represent.
    const Case cases[] = { { 20.0f, 0.1f }, { 1000.0f, 0.707f }, { 5000.0f, 4.0f }, { 18000.0f, 12.0f }, { 30000.0f, 1.0f } };
    const auto noise = seededNoise (1024, 13);

    for (const auto& c : cases)
    {
        PeakingBiquad filter;
        filter.sampleRate = 44100.0;
        filter.setPeaking (c.frequency, c.q, 0.0f);
        EXPECT_EQ (filter.b0, 1.0f) << c.frequency << " Hz, q " << c.q;
        // With b0 at 1 and the other b coefficients equal to their a counterparts, numerator and
        // denominator cancel. The exact comparison below also requires that no rounding residue
        // builds up in the state.
        EXPECT_EQ (filter.b1, filter.a1);
        EXPECT_EQ (filter.b2, filter.a2);

        for (int i = 0; i < noise.getNumSamples(); ++i)
            ASSERT_EQ (filter.processSample (noise.getSample (0, i)), noise.getSample (0, i)) << "sample " << i;
    }

    PeakingBiquad constructed;
    for (int i = 0; i < noise.getNumSamples(); ++i)
        ASSERT_EQ (constructed.processSample (noise.getSample (0, i)), noise.getSample (0, i));
}

TEST (PeakingBiquad, BoostsAndCutsByTheGainAtTheCentreOnly)
{
    // The probe is the frequency of the test sine. At the centre the gain is the requested one
    // whatever the q; far away a trace of the boost or cut remains, so those rows allow a wider
    // tolerance.
    struct Case { float frequency, q, gainDb; double probe, expectedDb, tolerance; };
    const Case cases[] = {
        { 1000.0f, 0.707f, 6.0f, 1000.0, 6.0, 0.02 },
        { 1000.0f, 0.707f, -12.0f, 1000.0, -12.0, 0.02 },
        { 4000.0f, 2.0f, 9.0f, 4000.0, 9.0, 0.02 },
        { 1000.0f, 2.0f, 9.0f, 20.0, 0.0, 0.05 },     // far below the band
        { 1000.0f, 2.0f, -9.0f, 15000.0, 0.0, 0.1 },  // far above it
    };

    for (const auto& c : cases)
    {
        PeakingBiquad filter;
        filter.sampleRate = 48000.0;
        filter.setPeaking (c.frequency, c.q, c.gainDb);
        EXPECT_NEAR (measuredGainDb (filter, 48000.0, c.probe), c.expectedDb, c.tolerance)
            << c.gainDb << " dB at " << c.frequency << " Hz, probed at " << c.probe << " Hz";
    }
}

TEST (PeakingBiquad, SampleRateZeroLeavesTheCoefficients)
{
    PeakingBiquad filter;
    filter.setPeaking (1000.0f, 1.0f, 6.0f);
    const float before[] = { filter.b0, filter.b1, filter.b2, filter.a1, filter.a2 };
    filter.sampleRate = 0.0;
    // Frequency, q and the sign of the gain all differ from the first call, so a recalculation
    // would show in the coefficients.
    filter.setPeaking (3000.0f, 0.5f, -6.0f);
    const float after[] = { filter.b0, filter.b1, filter.b2, filter.a1, filter.a2 };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (after[i], before[i]);
}

TEST (EnvelopeFollower, ZeroTimesTrackTheMagnitudeExactly)
{
    for (const auto rate : { 48000.0, 0.0 })
    {
        EnvelopeFollower follower;
        follower.sampleRate = rate;
        // Reaches zero coefficients by two routes: zero and negative times at a normal rate, and
        // ordinary times at a rate of 0, where a time cannot be turned into samples.
        follower.setAttackRelease (rate > 0.0 ? 0.0f : 10.0f, rate > 0.0 ? -5.0f : 100.0f);
        EXPECT_EQ (follower.attackCoeff, 0.0f);
        EXPECT_EQ (follower.releaseCoeff, 0.0f);

        const auto noise = seededNoise (512, 14);

        for (int i = 0; i < noise.getNumSamples(); ++i)
            ASSERT_EQ (follower.processSample (noise.getSample (0, i)), std::abs (noise.getSample (0, i)));
    }
}

TEST (EnvelopeFollower, RisesAndFallsWithItsTimeConstants)
{
    // After one time constant a step has covered 1 - 1/e of its way: up with the attack, down with the release.
    struct Case { float attackMs, releaseMs; };
    const Case cases[] = { { 10.0f, 100.0f }, { 1.0f, 250.0f }, { 50.0f, 5.0f } };
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        EnvelopeFollower follower;
        follower.sampleRate = rate;
        follower.setAttackRelease (c.attackMs, c.releaseMs);
        // The coefficient is the share of the old envelope kept per sample: 10 ms at 48000 Hz is
        // 480 samples, so exp (-1 / 480) = 0.9979.
        EXPECT_NEAR (follower.attackCoeff, std::exp (-1.0 / (c.attackMs * 0.001 * rate)), 1e-6);

        // Rounding rather than truncating keeps a product that lands just under a whole number
        // from losing a sample.
        const auto attackSamples = (int) std::lround (c.attackMs * 0.001 * rate);
        const auto releaseSamples = (int) std::lround (c.releaseMs * 0.001 * rate);

        for (int i = 0; i < attackSamples; ++i)
            follower.processSample (i % 2 == 0 ? 1.0f : -1.0f); // the sign does not matter

        EXPECT_NEAR (follower.envelope, 1.0 - std::exp (-1.0), 2e-3) << "attack " << c.attackMs << " ms";

        // Twenty more time constants bring the envelope practically to 1, so the release that
        // follows starts from a known level and ends near 0.368.
        for (int i = 0; i < 20 * attackSamples; ++i)
            follower.processSample (1.0f);

        for (int i = 0; i < releaseSamples; ++i)
            follower.processSample (0.0f);

        EXPECT_NEAR (follower.envelope, std::exp (-1.0), 2e-3) << "release " << c.releaseMs << " ms";
    }
}

TEST (DivisionToSeconds, EveryNoteValueAndModifierAt120Bpm)
{
    // Index 0 is a whole note, four beats of 0.5 s, and each further index halves it; index 2 is
    // the quarter. Modifier 1 lengthens by half and modifier 2 takes two thirds.
    const double straight[] = { 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625 };

    for (int index = 0; index < 6; ++index)
    {
        EXPECT_DOUBLE_EQ (divisionToSeconds (120.0, index, 0), straight[index]) << "index " << index;
        EXPECT_DOUBLE_EQ (divisionToSeconds (120.0, index, 1), straight[index] * 1.5) << "index " << index;
        EXPECT_NEAR (divisionToSeconds (120.0, index, 2), straight[index] * 2.0 / 3.0, 1e-12) << "index " << index;
        EXPECT_DOUBLE_EQ (divisionToSeconds (120.0, index, 3), straight[index]) << "other modifiers are straight";
        EXPECT_DOUBLE_EQ (divisionToSeconds (120.0, index, -1), straight[index]);
    }
}

TEST (DivisionToSeconds, TempoAndIndexFallbacks)
{
    struct Case { double bpm; int index, modifier; double seconds; };
    // The fallbacks for tempo and note value do not cancel the modifier: index -1 with modifier 1
    // is a quarter of 0.5 s times 1.5, or 0.75 s.
    const Case cases[] = {
        { 0.0, 2, 0, 0.5 },          // no tempo: 120 bpm
        { 1.0, 2, 0, 0.5 },          // the tempo must exceed 1
        { -80.0, 2, 0, 0.5 },
        { std::nan (""), 2, 0, 0.5 },
        { 1.001, 2, 0, 60.0 / 1.001 },
        { 90.0, 4, 2, 0.25 * (60.0 / 90.0) * 2.0 / 3.0 },
        { 100.0, 2, 0, 0.6 },
        { 30.0, 0, 1, 12.0 },
        { 120.0, 6, 0, 0.5 },        // unknown note values are quarters
        { 120.0, -1, 1, 0.75 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (divisionToSeconds (c.bpm, c.index, c.modifier), c.seconds, 1e-12)
            << c.bpm << " bpm, index " << c.index << ", modifier " << c.modifier;

    EXPECT_NEAR (divisionToSeconds (90.0, 4, 2), 0.1111, 1e-4);
}

TEST (Smoothstep, ClampedEndsAndTheCubicBetween)
{
    struct Case { float x, edge0, edge1, expected; };
    // The position t = (x - edge0) / (edge1 - edge0) is clamped to 0..1 and shaped by 3t² - 2t³: t
    // = 0.25 gives 0.1875 - 0.03125 = 0.15625. With reversed edges both differences change sign,
    // so x = 1.5 in 1..0 gives t = -0.5, clamped to 0.
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f },  { -5.0f, 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f, 1.0f },
        { 7.0f, 0.0f, 1.0f, 1.0f },  { 0.5f, 0.0f, 1.0f, 0.5f },  { 0.25f, 0.0f, 1.0f, 0.15625f },
        { 3.0f, 2.0f, 4.0f, 0.5f },  { 2.0f, 2.0f, 4.0f, 0.0f },  { 4.0f, 2.0f, 4.0f, 1.0f },
        { 0.5f, 1.0f, 0.0f, 0.5f },  { 1.5f, 1.0f, 0.0f, 0.0f },  { -1.0f, 1.0f, 0.0f, 1.0f }, // reversed edges
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (smoothstep (c.x, c.edge0, c.edge1), c.expected) << c.x << " in " << c.edge0 << ".." << c.edge1;
}
} // namespace velunor

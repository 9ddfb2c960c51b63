// A long run of simulated audio, faster than real time, to find what only shows after hours: at
// 44.1, 48 and 96 kHz in turn, a processor gets blocks of random length of changing test signals,
// with random parameter changes every few blocks and a random stage order now and then. Every
// output sample must be finite and bounded, and the audio thread's work must never allocate.
//
//   velunor_soak [MINUTES] [SEED]     MINUTES of audio per sample rate (default 60), SEED (1)
//
// Prints its figures per sample rate and exits non-zero on the first failure. Not run by CI:
// scripts/soak.sh builds and runs it.

#include "support/AllocationCounter.h"

#include "core/VelunorAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using namespace velunor;

constexpr int maximumBlockSize = 2048;

// Far above anything the stages give on purpose (full feedback through the widest cuts at
// +24 dB in and out stays well below it) and far below where a runaway ends.
constexpr float outputBound = 1.0e6f;

// The input: a few seconds each of noise, a sine, silence, clicks or a full-scale square wave,
// at a random level.
struct TestSignal
{
    juce::Random& random;
    double sampleRate;
    int kind = 0;
    float level = 0.0f;
    double phase = 0.0, increment = 0.0;
    juce::int64 samplesLeft = 0;

    void next()
    {
        kind = random.nextInt (5);
        level = juce::Decibels::decibelsToGain (-60.0f + 60.0f * random.nextFloat());
        increment = (20.0 + 15000.0 * std::pow (random.nextDouble(), 3.0)) / sampleRate;
        samplesLeft = (juce::int64) ((0.5 + 4.0 * random.nextDouble()) * sampleRate);
    }

    void fill (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (--samplesLeft <= 0)
                next();

            phase += increment;
            phase -= std::floor (phase);

            float left = 0.0f, right = 0.0f;

            switch (kind)
            {
                case 0: left = level * (2.0f * random.nextFloat() - 1.0f); right = level * (2.0f * random.nextFloat() - 1.0f); break;
                case 1: left = right = level * (float) std::sin (juce::MathConstants<double>::twoPi * phase); break;
                case 2: break;
                case 3: left = right = phase < increment ? level : 0.0f; break;
                default: left = right = phase < 0.5 ? 1.0f : -1.0f; break;
            }

            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
        }
    }
};

struct Figures
{
    juce::int64 blocks = 0, samples = 0, parameterChanges = 0, orderChanges = 0, allocations = 0;
    float peak = 0.0f;
    double seconds = 0.0;
};

StageOrder randomOrder (juce::Random& random)
{
    static constexpr StageOrder orders[] = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
    return orders[random.nextInt (6)];
}

bool soak (double sampleRate, double minutes, juce::int64 seed, Figures& figures)
{
    juce::Random random (seed);
    VelunorAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);

    auto& parameters = processor.getParameters();
    auto* bypass = processor.getBypassParameter();

    juce::AudioBuffer<float> buffer (2, maximumBlockSize);
    juce::MidiBuffer midi;
    TestSignal signal { random, sampleRate };
    signal.next();

    const auto total = (juce::int64) (minutes * 60.0 * sampleRate);
    int blocksToNextChange = 1;
    const auto start = std::chrono::steady_clock::now();

    while (figures.samples < total)
    {
        // Between blocks, as a host delivers them: a few parameters every few blocks, the stage
        // order now and then, bypass only seldom and never for long.
        if (--blocksToNextChange <= 0)
        {
            for (int n = 1 + random.nextInt (4); --n >= 0;)
            {
                auto* parameter = parameters[random.nextInt (parameters.size())];
                parameter->setValueNotifyingHost (parameter == bypass ? (random.nextInt (20) == 0 ? 1.0f : 0.0f)
                                                                      : random.nextFloat());
                ++figures.parameterChanges;
            }

            if (random.nextInt (20) == 0)
            {
                processor.setStageOrder (randomOrder (random));
                ++figures.orderChanges;
            }

            blocksToNextChange = 1 + random.nextInt (8);
        }

        const auto length = random.nextInt (100) == 0 ? 0
                          : random.nextInt (4) == 0 ? maximumBlockSize
                                                    : 1 + random.nextInt (maximumBlockSize);
        signal.fill (buffer, length);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);

        {
            test::ScopedAllocationCounter counter;
            processor.processBlock (block, midi);
            figures.allocations += counter.count();
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto sample = std::abs (block.getSample (ch, i));

                if (! (sample <= outputBound))
                {
                    std::fprintf (stderr, "%.0f Hz: sample %g on channel %d at %.3f s\n", sampleRate, (double) sample, ch,
                                  (double) (figures.samples + i) / sampleRate);
                    return false;
                }

                figures.peak = std::max (figures.peak, sample);
            }
        }

        if (figures.allocations > 0)
        {
            std::fprintf (stderr, "%.0f Hz: the audio thread allocated in block %lld\n", sampleRate, (long long) figures.blocks);
            return false;
        }

        figures.samples += length;
        ++figures.blocks;
    }

    figures.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const auto minutes = argc > 1 ? std::atof (argv[1]) : 60.0;
    const auto seed = argc > 2 ? std::atoll (argv[2]) : 1;

    if (! (minutes > 0.0))
    {
        std::fprintf (stderr, "usage: velunor_soak [MINUTES] [SEED]\n");
        return 2;
    }

    if (! velunor::test::ScopedAllocationCounter::countsMalloc())
        std::printf ("note: this build counts operator new only, not malloc\n");

    juce::ScopedJuceInitialiser_GUI juce;
    bool passed = true;

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        Figures figures;
        const auto ok = soak (sampleRate, minutes, seed, figures);
        passed = passed && ok;

        std::printf ("%.0f Hz: %s, %.1f min of audio in %.1f s (%.0fx real time), %lld blocks, %lld parameter changes, "
                     "%lld order changes, output peak %.1f dBFS, %lld allocations on the audio thread\n",
                     sampleRate, ok ? "passed" : "FAILED", (double) figures.samples / sampleRate / 60.0, figures.seconds,
                     figures.seconds > 0.0 ? (double) figures.samples / sampleRate / figures.seconds : 0.0,
                     (long long) figures.blocks, (long long) figures.parameterChanges, (long long) figures.orderChanges,
                     (double) juce::Decibels::gainToDecibels (figures.peak, -200.0f), (long long) figures.allocations);
        std::fflush (stdout);
    }

    return passed ? 0 : 1;
}

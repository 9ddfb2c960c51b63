/*
 * Times the shimmer engine on its own with three groups of settings. Each benchmark passes its
 * settings to one shared routine, which prepares an engine, fills an input buffer with noise and
 * then processes that buffer once per timed iteration. The setup runs before the timed loop and is
 * not measured. One engine serves all iterations of a run.
 */
#include "dsp/ShimmerEngine.h"
#include "support/ShimmerTestSettings.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using velunor::ShimmerEngine;
using velunor::test::shimmerSettings;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One iteration is one second of 48 kHz stereo noise, in blocks of 512 samples.
void runOneSecond (benchmark::State& state, const velunor::ShimmerSettings& settings)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<ShimmerEngine>();
    engine->prepare (sampleRate);
    engine->settings = settings;

    const auto numSamples = (int) sampleRate;
    juce::AudioBuffer<float> input (2, numSamples), output (2, numSamples);
    // The fixed seed gives each benchmark the same noise, so their times can be compared.
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    for (auto _ : state)
    {
        for (int start = 0; start < numSamples; start += blockSize)
        {
            // 48000 is not a multiple of 512: 93 full blocks cover 47616 samples and the last
            // block holds 384.
            const auto length = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), 2, start, length);
            juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 2, start, length);
            engine->process (in, out);
        }

        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Seconds of audio per second of CPU time: above 1 keeps up with real time on one core.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void shimmerDefaults (benchmark::State& state) { runOneSecond (state, shimmerSettings (0.5f, 0.0f, 0.5f, 0.5f)); }
// Differs from the defaults only in the last setting, so the gap between the two times is what
// that setting costs.
void shimmerWithoutAir (benchmark::State& state) { runOneSecond (state, shimmerSettings (0.5f, 0.0f, 0.5f, 0.0f)); }
void shimmerFull (benchmark::State& state) { runOneSecond (state, shimmerSettings (1.0f, 1.0f, 1.0f, 1.0f)); }
} // namespace

BENCHMARK (shimmerDefaults)->Unit (benchmark::kMillisecond);
BENCHMARK (shimmerWithoutAir)->Unit (benchmark::kMillisecond);
BENCHMARK (shimmerFull)->Unit (benchmark::kMillisecond);

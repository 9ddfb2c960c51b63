#include "NoiseSecond.h"
#include "support/StageCases.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

namespace
{
using velunor::test::StageCase;

enum class Input
{
    steady, // noise throughout
    tail    // silence after a second of noise: the decaying tails
};

void runSecond (const velunor::test::BlockProcess& process, juce::AudioBuffer<float>& input,
                juce::AudioBuffer<float>& output, int blockSize)
{
    const auto numSamples = input.getNumSamples();

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        const juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), 2, start, length);
        juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 2, start, length);
        process (in, out);
    }
}

// One iteration is one second of stereo audio, so the CPU time per iteration is the CPU time per
// second of audio.
void runCase (benchmark::State& state, StageCase stageCase, double sampleRate, int blockSize, Input input)
{
    const auto process = velunor::test::makeStageCase (stageCase, sampleRate, blockSize);
    auto noise = velunor::bench::noiseSecond (sampleRate);
    juce::AudioBuffer<float> silence (2, noise.getNumSamples());
    silence.clear();
    juce::AudioBuffer<float> output (2, noise.getNumSamples());

    // The lines and tanks are full before the first timed second.
    runSecond (process, noise, output, blockSize);

    for (auto _ : state)
    {
        if (input == Input::tail)
        {
            state.PauseTiming();
            runSecond (process, noise, output, blockSize);
            state.ResumeTiming();
        }

        runSecond (process, input == Input::tail ? silence : noise, output, blockSize);
        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // Seconds of audio per second of CPU time: above 1 keeps up with real time on one core.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void registerCases()
{
    const StageCase cases[] = { StageCase::rhythmModulator,    StageCase::delayTape,    StageCase::reverbTank,
                                StageCase::shimmerDefaults,    StageCase::shimmerHeavy, StageCase::processorAllStages,
                                StageCase::processorHeavy };

    for (const auto stageCase : cases)
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
            for (const auto block : { 64, 256, 1024 })
                for (const auto input : { Input::steady, Input::tail })
                {
                    const auto name = juce::String (velunor::test::stageCaseName (stageCase)) + "/" + juce::String ((int) rate)
                                      + "Hz/block" + juce::String (block) + (input == Input::steady ? "/steady" : "/tail");
                    benchmark::RegisterBenchmark (name.toRawUTF8(), runCase, stageCase, rate, block, input)
                        ->Unit (benchmark::kMillisecond);
                }
}
} // namespace

int main (int argc, char** argv)
{
    // The processor's parameter state expects a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juce;
    registerCases();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

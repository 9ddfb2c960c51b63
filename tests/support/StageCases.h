#pragma once

#include "core/VelunorAudioProcessor.h"
#include "dsp/DelayStage.h"
#include "dsp/ReverbTank.h"
#include "dsp/RhythmModulator.h"
#include "dsp/ShimmerEngine.h"
#include "support/ShimmerTestSettings.h"

#include <functional>
#include <memory>
#include <vector>

namespace velunor::test
{
// The cases that the benchmarks time and the golden renders pin down: each stage alone with its
// costliest options, and the whole processor. Both programs build them here, so a benchmark
// always times what a golden render guards.
enum class StageCase
{
    rhythmModulator,    // sine and gate shapes with auto-pan, synced at 120 bpm
    delayTape,          // tape mode (wow, flutter, saturation) and ping-pong
    reverbTank,         // the defaults, enabled
    shimmerDefaults,    // amount 50 %, character 0, space 50 %, air 50 %
    shimmerHeavy,       // amount, character, space and air at 100 %
    processorAllStages, // the processor's defaults with gate, delay and reverb on
    processorHeavy,     // gate and delay as above, shimmer heavy
    processorReordered  // space first, shimmer at defaults fully wet, a free delay, gains and mixes moved
};

inline const char* stageCaseName (StageCase c)
{
    switch (c)
    {
        case StageCase::rhythmModulator: return "rhythmModulator";
        case StageCase::delayTape: return "delayTape";
        case StageCase::reverbTank: return "reverbTank";
        case StageCase::shimmerDefaults: return "shimmerDefaults";
        case StageCase::shimmerHeavy: return "shimmerHeavy";
        case StageCase::processorAllStages: return "processorAllStages";
        case StageCase::processorHeavy: return "processorHeavy";
        case StageCase::processorReordered: return "processorReordered";
    }

    return "";
}

inline const std::vector<StageCase>& allStageCases()
{
    static const std::vector<StageCase> cases { StageCase::rhythmModulator,    StageCase::delayTape,
                                                StageCase::reverbTank,         StageCase::shimmerDefaults,
                                                StageCase::shimmerHeavy,       StageCase::processorAllStages,
                                                StageCase::processorHeavy,     StageCase::processorReordered };
    return cases;
}

inline GateSettings busyGateSettings()
{
    GateSettings s;
    s.enabled = true;
    s.sineShape = true;
    s.gatedEnabled = true;
    s.autoPan = true;
    return s;
}

inline DelaySettings tapePingPongSettings()
{
    DelaySettings s;
    s.enabled = true;
    s.tapeMode = true;
    s.pingPong = true;
    return s;
}

inline ReverbSettings reverbOnSettings()
{
    ReverbSettings s;
    s.enabled = true;
    return s;
}

// Plain parameter values, as a host would set them.
struct ParameterValue
{
    const char* id;
    float value;
};

inline std::vector<ParameterValue> processorParameters (StageCase c)
{
    switch (c)
    {
        case StageCase::processorAllStages:
            return { { "gateEnabled", 1.0f }, { "delayEnabled", 1.0f }, { "reverbEnabled", 1.0f } };

        case StageCase::processorHeavy:
            return { { "gateEnabled", 1.0f },      { "gateSineShape", 1.0f },    { "gateAutoPan", 1.0f },
                     { "delayEnabled", 1.0f },     { "delayTapeMode", 1.0f },    { "delayPingPong", 1.0f },
                     { "shimmerEnabled", 1.0f },   { "shimmerAmount", 100.0f },  { "shimmerCharacter", 100.0f },
                     { "shimmerSpace", 100.0f },   { "shimmerAirAmount", 100.0f } };

        case StageCase::processorReordered:
            return { { "inputGain", 4.0f },       { "outputGain", -3.0f },     { "masterMix", 80.0f },
                     { "gateEnabled", 1.0f },     { "gateSync", 0.0f },        { "gateRateHz", 7.0f },
                     { "gatePulseWidth", 30.0f }, { "delayEnabled", 1.0f },    { "delaySync", 0.0f },
                     { "delayTimeMs", 90.0f },    { "delayFeedback", 60.0f },  { "shimmerEnabled", 1.0f },
                     { "shimmerMix", 100.0f },    { "shimmerCharacter", 40.0f } };

        case StageCase::rhythmModulator:
        case StageCase::delayTape:
        case StageCase::reverbTank:
        case StageCase::shimmerDefaults:
        case StageCase::shimmerHeavy:
            break;
    }

    return {};
}

// One block of a case: reads the input block and writes the output block of the same size.
using BlockProcess = std::function<void (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)>;

// The in-place stages work on a copy of the input, as the processor's buffer would be.
inline void copyInput (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
}

// A stage alone, run in place on a copy of each input block. It flushes denormals around each
// block, as processBlock does for the whole chain.
template <typename Stage, typename Process>
BlockProcess inPlaceStage (std::shared_ptr<Stage> stage, Process process)
{
    return [stage, process] (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
    {
        juce::ScopedNoDenormals noDenormals;
        copyInput (in, out);
        process (*stage, out);
    };
}

// Builds a case prepared at a sample rate for stereo blocks of up to maxBlockSize samples.
inline BlockProcess makeStageCase (StageCase c, double sampleRate, int maxBlockSize)
{
    constexpr double bpm = 120.0;

    switch (c)
    {
        case StageCase::rhythmModulator:
        {
            auto stage = std::make_shared<RhythmModulator>();
            stage->prepare (sampleRate);
            stage->settings = busyGateSettings();
            return inPlaceStage (stage, [] (RhythmModulator& s, juce::AudioBuffer<float>& out) { s.process (out, bpm); });
        }

        case StageCase::delayTape:
        {
            auto stage = std::make_shared<DelayStage>();
            stage->prepare (sampleRate);
            stage->settings = tapePingPongSettings();
            return inPlaceStage (stage, [] (DelayStage& s, juce::AudioBuffer<float>& out) { s.process (out, bpm); });
        }

        case StageCase::reverbTank:
        {
            auto stage = std::make_shared<ReverbTank>();
            stage->prepare (sampleRate);
            stage->settings = reverbOnSettings();
            stage->updateCoefficients();
            return inPlaceStage (stage, [] (ReverbTank& s, juce::AudioBuffer<float>& out) { s.process (out); });
        }

        case StageCase::shimmerDefaults:
        case StageCase::shimmerHeavy:
        {
            auto engine = std::make_shared<ShimmerEngine>();
            engine->prepare (sampleRate);
            engine->settings = c == StageCase::shimmerHeavy ? shimmerSettings (1.0f, 1.0f, 1.0f, 1.0f)
                                                            : shimmerSettings (0.5f, 0.0f, 0.5f, 0.5f);
            return [engine] (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
            {
                juce::ScopedNoDenormals noDenormals;
                engine->process (in, out);
            };
        }

        case StageCase::processorAllStages:
        case StageCase::processorHeavy:
        case StageCase::processorReordered:
        {
            auto processor = std::make_shared<VelunorAudioProcessor>();

            for (const auto& p : processorParameters (c))
            {
                auto* parameter = processor->apvts.getParameter (p.id);
                jassert (parameter != nullptr);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (p.value));
            }

            if (c == StageCase::processorReordered)
                processor->setStageOrder ({ 2, 1, 0 });

            processor->setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
            processor->prepareToPlay (sampleRate, maxBlockSize);

            return [processor] (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
            {
                copyInput (in, out);
                juce::MidiBuffer midi;
                processor->processBlock (out, midi);
            };
        }
    }

    return {};
}
} // namespace velunor::test

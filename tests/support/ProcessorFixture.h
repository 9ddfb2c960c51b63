#pragma once

#include "core/VelunorAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velunor::test
{
// A play head whose tempo a test sets; an empty optional reports no tempo at all.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<double> bpm;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (0);
        return info;
    }
};

// One processor, its parameters set by plain value and its blocks run as a host would.
struct ProcessorFixture
{
    VelunorAudioProcessor processor;

    void prepare (double sampleRate = 48000.0, int blockSize = 512, int inputs = 2, int outputs = 2)
    {
        processor.setPlayConfigDetails (inputs, outputs, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor.apvts.getParameter (id);
        jassert (p != nullptr);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float get (const juce::String& id) const
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Runs a whole signal through in place, in host blocks; beforeBlock (block index) runs on the
    // caller's side between blocks, as a host or the editor would act.
    void render (juce::AudioBuffer<float>& signal, int blockSize, const std::function<void (int)>& beforeBlock = {})
    {
        for (int start = 0, block = 0; start < signal.getNumSamples(); start += blockSize, ++block)
        {
            if (beforeBlock)
                beforeBlock (block);

            const auto length = std::min (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            process (view);
        }
    }

    // Every parameter's plain value, for comparing whole states.
    std::vector<float> snapshot() const
    {
        std::vector<float> values;

        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());

        return values;
    }
};

inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed, float amplitude = 0.5f)
{
    juce::Random random (seed);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}
} // namespace velunor::test

namespace velunor::test
{
// The host-tempo rule has no output of its own until a synced stage uses it.
struct ProcessorTestAccess
{
    static double hostBpm (VelunorAudioProcessor& p) { return p.getHostBpm(); }
    static const GateSettings& gate (const VelunorAudioProcessor& p) { return p.rhythmModulator.settings; }
    static const DelaySettings& delay (const VelunorAudioProcessor& p) { return p.delayStage.settings; }
    static const ReverbSettings& reverb (const VelunorAudioProcessor& p) { return p.reverbTank.settings; }
    static const ShimmerSettings& shimmer (const VelunorAudioProcessor& p) { return p.shimmerEngine.settings; }
    static float inputGainTarget (const VelunorAudioProcessor& p) { return p.inputGainSmoother.getTargetValue(); }
    // Whether a space switch turned on off the message thread still waits for the message thread.
    static bool spaceSwitchUpdatePending (const VelunorAudioProcessor& p)
    {
        return p.spaceSwitchTurnedOn.load() != VelunorAudioProcessor::SpaceSwitch::none;
    }
};
} // namespace velunor::test

#pragma once

#include "core/ParameterLayout.h"
#include "core/PresetManager.h"
#include "core/StageOrderTracker.h"
#include "dsp/DelayStage.h"
#include "dsp/ReverbTank.h"
#include "dsp/RhythmModulator.h"
#include "dsp/ShimmerEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace velunor
{
namespace test
{
    struct ProcessorTestAccess;
}

class VelunorAudioProcessor : public juce::AudioProcessor,
                              private juce::AudioProcessorValueTreeState::Listener,
                              private juce::Timer
{
public:
    VelunorAudioProcessor();
    ~VelunorAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    float getInputPeakLevel() const noexcept { return inputPeakLevel.load(); }
    PresetManager& getPresetManager() noexcept { return presetManager; }

    StageOrder getStageOrder() const noexcept;
    void setStageOrder (const StageOrder& order);

    juce::AudioProcessorValueTreeState apvts;

private:
    PresetManager presetManager;

    friend struct test::ProcessorTestAccess;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void turnOffOtherSpaceSwitch (bool reverbTurnedOn);
    void updateParameters();
    double getHostBpm();
    void processSpaceStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    // Raw parameter values, looked up once so the audio thread never searches by name.
    struct RawParameters
    {
        explicit RawParameters (juce::AudioProcessorValueTreeState& state);

        std::atomic<float>*bypass, *inputGain, *outputGain, *masterMix;
        std::atomic<float>*gateEnabled, *gateSync, *gateRateHz, *gateDivision, *gateDepth, *gateSmooth,
            *gatePulseWidth, *gateAutoPan, *gateAutoPanAmount, *gateSineShape, *gateGatedEnabled;
        std::atomic<float>*delayEnabled, *delaySync, *delayDivision, *delayTimeMs, *delayFeedback, *delayMix,
            *delayPingPong, *delayTapeMode, *delayTapeWowFlutter, *delayTapeSaturation, *delayHighCutHz,
            *delayLowCutHz;
        std::atomic<float>*reverbEnabled, *reverbSize, *reverbDecay, *reverbDamping, *reverbPreDelayMs,
            *reverbModulation, *reverbMix;
        std::atomic<float>*shimmerEnabled, *shimmerAmount, *shimmerCharacter, *shimmerSpace, *shimmerMix,
            *shimmerAirAmount;
    };

    RawParameters raw;
    StageOrderTracker stageOrderTracker;

    // The parameter state's own lock keeps its copy and its replacement apart, but not a write
    // of the stage order on the message thread while a host saves or restores the state on a
    // thread of its own: this lock does. The audio thread never takes it.
    juce::CriticalSection stateLock;

    RhythmModulator rhythmModulator;
    DelayStage delayStage;
    ReverbTank reverbTank;
    ShimmerEngine shimmerEngine;

    juce::SmoothedValue<float> inputGainSmoother, outputGainSmoother, masterMixSmoother, shimmerMixSmoother;

    juce::AudioBuffer<float> dryBuffer, shimmerBuffer;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> reverbPathDelay, dryPathDelay;

    double lastHostBpm = 120.0;
    std::atomic<float> inputPeakLevel { 0.0f };

    // The space switch last turned on off the message thread, whose partner the message thread
    // is still to turn off; its timer looks here.
    enum class SpaceSwitch { none, reverb, shimmer };
    std::atomic<SpaceSwitch> spaceSwitchTurnedOn { SpaceSwitch::none };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunorAudioProcessor)
};
} // namespace velunor

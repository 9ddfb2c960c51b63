#pragma once

#include "core/ParameterLayout.h"
#include "core/PresetManager.h"
#include "core/StageOrderTracker.h"
#include "dsp/DelayStage.h"
#include "dsp/LatencyDelay.h"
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

    enum class SpaceSwitch { none, reverb, shimmer };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void turnOffPartnerOf (SpaceSwitch turnedOn);
    void updateParameters();
    double getHostBpm();
    void processPiece (juce::AudioBuffer<float>& buffer);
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

    // 0 while processing, 1 while bypassed: the two are crossfaded rather than switched.
    juce::SmoothedValue<float> bypassFade;

    // bypassBuffer holds the bypassed sound, the input late by the latency, so that the host's
    // latency compensation stays right and switching does not jump.
    juce::AudioBuffer<float> dryBuffer, shimmerBuffer, bypassBuffer;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> reverbPathDelay, dryPathDelay;
    LatencyDelay bypassPathDelay;

    // Longer blocks than this are processed in pieces of it, so that the buffers never grow.
    int preparedBlockSize = 0;

    double lastHostBpm = 120.0;
    std::atomic<float> inputPeakLevel { 0.0f };

    // The space switch turned on most recently, from any thread: while both are on, until the
    // message thread has turned the other off, the audio runs this one alone.
    std::atomic<SpaceSwitch> lastSpaceSwitchOn { SpaceSwitch::none };

    // The space switch last turned on whose partner the message thread's timer is still to turn
    // off, or to report as off to the host once more.
    std::atomic<SpaceSwitch> spaceSwitchTurnedOn { SpaceSwitch::none };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunorAudioProcessor)
};
} // namespace velunor

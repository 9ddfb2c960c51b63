#include "core/VelunorAudioProcessor.h"

#include "core/StateDocument.h"
#include "ui/VelunorAudioProcessorEditor.h"

#include <cmath>

namespace velunor
{
namespace
{
    bool isOn (const std::atomic<float>* raw) noexcept
    {
        return raw->load() > 0.5f;
    }

    float percent (const std::atomic<float>* raw) noexcept
    {
        return raw->load() * 0.01f;
    }

    float decibelsToGain (float dB) noexcept
    {
        return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    }

    // A division choice 0..17 becomes a note value 0..5 and a modifier 0..2.
    void splitDivision (float rawIndex, int& divisionIndex, int& divisionModifier) noexcept
    {
        const auto i = (int) rawIndex;
        divisionIndex = juce::jlimit (0, 5, i / 3);
        divisionModifier = juce::jlimit (0, 2, i - 3 * (i / 3));
    }
} // namespace

VelunorAudioProcessor::RawParameters::RawParameters (juce::AudioProcessorValueTreeState& state)
{
    auto get = [&state] (const juce::String& id)
    {
        auto* value = state.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    };

    bypass = get (paramIds::bypass);
    inputGain = get (paramIds::inputGain);
    outputGain = get (paramIds::outputGain);
    masterMix = get (paramIds::masterMix);
    gateEnabled = get (paramIds::gateEnabled);
    gateSync = get (paramIds::gateSync);
    gateRateHz = get (paramIds::gateRateHz);
    gateDivision = get (paramIds::gateDivision);
    gateDepth = get (paramIds::gateDepth);
    gateSmooth = get (paramIds::gateSmooth);
    gatePulseWidth = get (paramIds::gatePulseWidth);
    gateAutoPan = get (paramIds::gateAutoPan);
    gateAutoPanAmount = get (paramIds::gateAutoPanAmount);
    gateSineShape = get (paramIds::gateSineShape);
    gateGatedEnabled = get (paramIds::gateGatedEnabled);
    delayEnabled = get (paramIds::delayEnabled);
    delaySync = get (paramIds::delaySync);
    delayDivision = get (paramIds::delayDivision);
    delayTimeMs = get (paramIds::delayTimeMs);
    delayFeedback = get (paramIds::delayFeedback);
    delayMix = get (paramIds::delayMix);
    delayPingPong = get (paramIds::delayPingPong);
    delayTapeMode = get (paramIds::delayTapeMode);
    delayTapeWowFlutter = get (paramIds::delayTapeWowFlutter);
    delayTapeSaturation = get (paramIds::delayTapeSaturation);
    delayHighCutHz = get (paramIds::delayHighCutHz);
    delayLowCutHz = get (paramIds::delayLowCutHz);
    reverbEnabled = get (paramIds::reverbEnabled);
    reverbSize = get (paramIds::reverbSize);
    reverbDecay = get (paramIds::reverbDecay);
    reverbDamping = get (paramIds::reverbDamping);
    reverbPreDelayMs = get (paramIds::reverbPreDelayMs);
    reverbModulation = get (paramIds::reverbModulation);
    reverbMix = get (paramIds::reverbMix);
    shimmerEnabled = get (paramIds::shimmerEnabled);
    shimmerAmount = get (paramIds::shimmerAmount);
    shimmerCharacter = get (paramIds::shimmerCharacter);
    shimmerSpace = get (paramIds::shimmerSpace);
    shimmerMix = get (paramIds::shimmerMix);
    shimmerAirAmount = get (paramIds::shimmerAirAmount);
}

VelunorAudioProcessor::VelunorAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout()),
      presetManager (apvts),
      raw (apvts),
      stageOrderTracker (apvts.state)
{
    apvts.addParameterListener (paramIds::reverbEnabled, this);
    apvts.addParameterListener (paramIds::shimmerEnabled, this);

    // Host automation turns a switch on from the audio thread, which must not post a message
    // (that locks the message queue and may allocate): it only leaves a note that this looks at.
    startTimerHz (30);
}

VelunorAudioProcessor::~VelunorAudioProcessor()
{
    stopTimer();
}

const juce::String VelunorAudioProcessor::getName() const
{
    return "Velunor";
}

void VelunorAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    rhythmModulator.prepare (sampleRate);
    delayStage.prepare (sampleRate);
    reverbTank.prepare (sampleRate);
    shimmerEngine.prepare (sampleRate);

    inputGainSmoother.reset (sampleRate, 0.02);
    outputGainSmoother.reset (sampleRate, 0.02);
    masterMixSmoother.reset (sampleRate, 0.02);
    shimmerMixSmoother.reset (sampleRate, 0.025);

    const auto numOutputChannels = getTotalNumOutputChannels();
    dryBuffer.setSize (numOutputChannels, maximumBlockSize);
    shimmerBuffer.setSize (numOutputChannels, maximumBlockSize);

    const auto latency = shimmerEngine.latencySamples;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize),
                                        (juce::uint32) juce::jmax (1, numOutputChannels) };

    for (auto* line : { &reverbPathDelay, &dryPathDelay })
    {
        line->setMaximumDelayInSamples (juce::jmax (1, latency));
        line->prepare (spec);
        line->setDelay ((float) latency);
        line->reset();
    }

    // JUCE tells the host only when the figure differs from the one last reported.
    setLatencySamples (latency);

    updateParameters();

    inputGainSmoother.setCurrentAndTargetValue (decibelsToGain (raw.inputGain->load()));
    outputGainSmoother.setCurrentAndTargetValue (decibelsToGain (raw.outputGain->load()));
    masterMixSmoother.setCurrentAndTargetValue (percent (raw.masterMix));
    shimmerMixSmoother.setCurrentAndTargetValue (percent (raw.shimmerMix));
}

void VelunorAudioProcessor::releaseResources()
{
}

void VelunorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();

    if (numInputs >= 1)
    {
        for (int ch = numInputs; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, buffer, numInputs - 1, 0, numSamples);
    }
    else
    {
        buffer.clear();
    }

    float peak = 0.0f;

    for (int ch = 0; ch < juce::jmin (numChannels, numInputs); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, numSamples));

    const auto storedPeak = inputPeakLevel.load();
    inputPeakLevel.exchange (peak > storedPeak ? peak : storedPeak * 0.86f);

    if (isOn (raw.bypass))
        return;

    updateParameters();
    const auto bpm = getHostBpm();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = inputGainSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.getWritePointer (ch)[i] *= gain;
    }

    dryBuffer.setSize (numChannels, numSamples, false, false, true);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

        auto* dry = dryBuffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            dryPathDelay.pushSample (ch, dry[i]);
            dry[i] = dryPathDelay.popSample (ch);
        }
    }

    for (auto stage : getStageOrder())
    {
        switch (stage)
        {
            case (int) StageId::gate: rhythmModulator.process (buffer, bpm); break;
            case (int) StageId::delay: delayStage.process (buffer, bpm); break;
            case (int) StageId::space: processSpaceStage (buffer, numChannels, numSamples); break;
            default: break;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = outputGainSmoother.getNextValue();
        const auto mix = masterMixSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& sample = buffer.getWritePointer (ch)[i];
            sample = (mix * sample + (1.0f - mix) * dryBuffer.getReadPointer (ch)[i]) * gain;
        }
    }
}

void VelunorAudioProcessor::processSpaceStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    shimmerBuffer.setSize (numChannels, numSamples, false, false, true);
    shimmerEngine.process (buffer, shimmerBuffer);
    reverbTank.process (buffer);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            reverbPathDelay.pushSample (ch, samples[i]);
            samples[i] = reverbPathDelay.popSample (ch);
        }
    }

    const auto shimmerOn = isOn (raw.shimmerEnabled);

    // Equal power, exactly 0 at the ends (the float cosine of pi/2 is not). Worked out again
    // only while the mix moves: a held mix keeps its gains, and a cosine and a sine per sample
    // would cost more than the mixing itself.
    auto reverbGain = 1.0f, shimmerGain = 0.0f;
    const auto setGains = [&] (float mix)
    {
        const auto angle = mix * 1.5707964f;
        reverbGain = mix >= 1.0f ? 0.0f : std::cos (angle);
        shimmerGain = mix <= 0.0f ? 0.0f : std::sin (angle);
    };

    if (shimmerOn)
        setGains (shimmerMixSmoother.getCurrentValue());

    for (int i = 0; i < numSamples; ++i)
    {
        if (shimmerOn && shimmerMixSmoother.isSmoothing())
            setGains (shimmerMixSmoother.getNextValue());

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& sample = buffer.getWritePointer (ch)[i];
            sample = reverbGain * sample + shimmerGain * shimmerBuffer.getReadPointer (ch)[i];
        }
    }
}

double VelunorAudioProcessor::getHostBpm()
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 1.0)
                lastHostBpm = *bpm;

    return lastHostBpm;
}

StageOrder VelunorAudioProcessor::getStageOrder() const noexcept
{
    return stageOrderTracker.get();
}

void VelunorAudioProcessor::setStageOrder (const StageOrder& order)
{
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty (stageOrderPropertyId(), stageOrderToText (order), nullptr);
}

void VelunorAudioProcessor::updateParameters()
{
    auto& gate = rhythmModulator.settings;
    gate.enabled = isOn (raw.gateEnabled);
    gate.sync = isOn (raw.gateSync);
    gate.rateHz = raw.gateRateHz->load();
    splitDivision (raw.gateDivision->load(), gate.divisionIndex, gate.divisionModifier);
    gate.depth = percent (raw.gateDepth);
    gate.smooth = percent (raw.gateSmooth);
    gate.pulseWidth = percent (raw.gatePulseWidth);
    gate.autoPan = isOn (raw.gateAutoPan);
    gate.autoPanAmount = percent (raw.gateAutoPanAmount);
    gate.sineShape = isOn (raw.gateSineShape);
    gate.gatedEnabled = isOn (raw.gateGatedEnabled);

    auto& delay = delayStage.settings;
    delay.enabled = isOn (raw.delayEnabled);
    delay.sync = isOn (raw.delaySync);
    splitDivision (raw.delayDivision->load(), delay.divisionIndex, delay.divisionModifier);
    delay.timeMs = raw.delayTimeMs->load();
    delay.feedback = percent (raw.delayFeedback);
    delay.mix = percent (raw.delayMix);
    delay.pingPong = isOn (raw.delayPingPong);
    delay.tapeMode = isOn (raw.delayTapeMode);
    delay.wowFlutter = percent (raw.delayTapeWowFlutter);
    delay.saturation = percent (raw.delayTapeSaturation);
    delay.highCutHz = raw.delayHighCutHz->load();
    delay.lowCutHz = raw.delayLowCutHz->load();

    auto& reverb = reverbTank.settings;
    reverb.enabled = isOn (raw.reverbEnabled);
    reverb.size = percent (raw.reverbSize);
    reverb.decaySeconds = raw.reverbDecay->load();
    reverb.damping = percent (raw.reverbDamping);
    reverb.preDelayMs = raw.reverbPreDelayMs->load();
    reverb.modulation = percent (raw.reverbModulation);
    reverb.mix = percent (raw.reverbMix);
    reverbTank.updateCoefficients();

    shimmerEngine.settings = shimmerSettingsFromControls (isOn (raw.shimmerEnabled), percent (raw.shimmerAmount),
                                                          percent (raw.shimmerCharacter), percent (raw.shimmerSpace),
                                                          percent (raw.shimmerAirAmount));

    inputGainSmoother.setTargetValue (decibelsToGain (raw.inputGain->load()));
    outputGainSmoother.setTargetValue (decibelsToGain (raw.outputGain->load()));
    masterMixSmoother.setTargetValue (percent (raw.masterMix));
    shimmerMixSmoother.setTargetValue (percent (raw.shimmerMix));
}

void VelunorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VelunorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The blob's layout is JUCE's (copyXmlToBinary); it is unpacked here rather than with
    // getXmlFromBinary so that its text goes through the same guarded parse as a preset file.
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return;

    // fromUTF8 copies the bytes as they are, UTF-8 or not; the parse checks them before anything
    // else reads them.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, textLength));

    if (const auto xml = parseStateDocument (text))
    {
        const juce::ScopedLock lock (stateLock);
        replaceStateFromXml (apvts, *xml);
    }
}

void VelunorAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (newValue <= 0.5f)
        return;

    const auto reverbTurnedOn = parameterID == paramIds::reverbEnabled;

    // This runs inside the switch's own notification, which holds its listener lock; setting the
    // other switch takes that one's. Two threads doing so the opposite way round at once (the
    // host automating one switch while the user or a preset turns on the other) would deadlock,
    // so only the message thread sets the other switch itself; any other thread leaves it to the
    // message thread's timer, which does it within a frame or two.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        turnOffOtherSpaceSwitch (reverbTurnedOn);
        return;
    }

    spaceSwitchTurnedOn.store (reverbTurnedOn ? SpaceSwitch::reverb : SpaceSwitch::shimmer);
}

void VelunorAudioProcessor::timerCallback()
{
    const auto turnedOn = spaceSwitchTurnedOn.exchange (SpaceSwitch::none);

    // Unless it has been turned off again since, which leaves the other switch as it is.
    if (turnedOn == SpaceSwitch::reverb && isOn (raw.reverbEnabled))
        turnOffOtherSpaceSwitch (true);
    else if (turnedOn == SpaceSwitch::shimmer && isOn (raw.shimmerEnabled))
        turnOffOtherSpaceSwitch (false);
}

void VelunorAudioProcessor::turnOffOtherSpaceSwitch (bool reverbTurnedOn)
{
    if (auto* parameter = apvts.getParameter (reverbTurnedOn ? paramIds::shimmerEnabled : paramIds::reverbEnabled))
        parameter->setValueNotifyingHost (0.0f);
}

double VelunorAudioProcessor::getTailLengthSeconds() const { return 12.0; }
bool VelunorAudioProcessor::acceptsMidi() const { return false; }
bool VelunorAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* VelunorAudioProcessor::getBypassParameter() const
{
    return apvts.getParameter (paramIds::bypass);
}

juce::AudioProcessorEditor* VelunorAudioProcessor::createEditor()
{
    return new VelunorAudioProcessorEditor (*this);
}

bool VelunorAudioProcessor::hasEditor() const { return true; }
int VelunorAudioProcessor::getNumPrograms() { return 1; }
int VelunorAudioProcessor::getCurrentProgram() { return 0; }
void VelunorAudioProcessor::setCurrentProgram (int) {}
const juce::String VelunorAudioProcessor::getProgramName (int) { return {}; }
void VelunorAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VelunorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}
} // namespace velunor

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new velunor::VelunorAudioProcessor();
}

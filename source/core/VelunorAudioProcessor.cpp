#include "core/VelunorAudioProcessor.h"

#include "core/StateDocument.h"
#include "ui/VelunorAudioProcessorEditor.h"

#include <cmath>

namespace velunor
{
namespace
{
    // Switches are held as floats like the other parameters, so anything above the midpoint counts
    // as on and exactly 0.5 as off.
    bool isOn (const std::atomic<float>* raw) noexcept
    {
        return raw->load() > 0.5f;
    }

    // Controls run in percent while the DSP settings take fractions: 35 becomes 0.35. Nothing is
    // clamped here, so the result is only as bounded as the parameter's own range.
    float percent (const std::atomic<float>* raw) noexcept
    {
        return raw->load() * 0.01f;
    }

    // At -100 dB and below the gain is exactly 0, so the bottom of the range is true silence; a
    // NaN fails the comparison and gives 0 too. For example, -6 dB gives 10^(-0.3), about 0.501.
    float decibelsToGain (float dB) noexcept
    {
        return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    }

    // Beyond +60 dB over full scale a sample can only be a mistake; clamped there, even the
    // loudest input gain and the stages' squared levels stay far from overflowing.
    constexpr float largestInputSample = 1000.0f;

    // One bad sample from the host would otherwise live on in every feedback path and filter
    // state until the next prepareToPlay. NaN and infinity become silence (x - x is 0 only for a
    // finite x), not a full-size blast into the reverb.
    void makeFinite (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            samples[i] = x - x == 0.0f ? juce::jlimit (-largestInputSample, largestInputSample, x) : 0.0f;
        }
    }

    template <typename Line>
    void delayThrough (Line& line, int channel, const float* in, float* out, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            line.pushSample (channel, in[i]);
            out[i] = line.popSample (channel);
        }
    }

    // A division choice 0..17 becomes a note value 0..5 and a modifier 0..2.
    void splitDivision (float rawIndex, int& divisionIndex, int& divisionModifier) noexcept
    {
        // Three neighbouring choices share one note value, and the remainder picks the modifier: 7
        // gives note value 2 and modifier 1, 17 gives 5 and 2. The limits keep an index outside
        // 0..17 within both ranges, so 20 gives 5 and 2, and -1 gives 0 and 0.
        const auto i = (int) rawIndex;
        divisionIndex = juce::jlimit (0, 5, i / 3);
        divisionModifier = juce::jlimit (0, 2, i - 3 * (i / 3));
    }
} // namespace

// The pointers stay owned by the parameter state, so this struct must not outlive it. Each id read
// here has to exist in the parameter layout, because the audio code dereferences the pointers
// without checking them.
VelunorAudioProcessor::RawParameters::RawParameters (juce::AudioProcessorValueTreeState& state)
{
    auto get = [&state] (const juce::String& id)
    {
        auto* value = state.getRawParameterValue (id);
        // Active in debug builds only; it catches an id that is missing from the layout at
        // construction instead of in the audio callback.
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

// The preset manager, the raw pointers and the stage order tracker are all built from apvts, so
// apvts must stay declared ahead of them in the class: members are initialised in declaration
// order, whatever the order of this list.
VelunorAudioProcessor::VelunorAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout()),
      presetManager (apvts),
      raw (apvts),
      stageOrderTracker (apvts.state)
{
    // parameterChanged takes any id other than the reverb switch's for the shimmer switch, so
    // listening to a further parameter here means changing that test as well.
    apvts.addParameterListener (paramIds::reverbEnabled, this);
    apvts.addParameterListener (paramIds::shimmerEnabled, this);

    // Host automation turns a switch on from the audio thread, which must not post a message
    // (that locks the message queue and may allocate): it only leaves a note that this looks at.
    startTimerHz (30);
}

VelunorAudioProcessor::~VelunorAudioProcessor()
{
    // The callback uses the parameter state and the raw pointers. The Timer base is destroyed only
    // after those members, so the timer has to stop here, while they still exist.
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
    bypassFade.reset (sampleRate, 0.015);

    const auto numOutputChannels = getTotalNumOutputChannels();
    preparedBlockSize = juce::jmax (1, maximumBlockSize);

    for (auto* work : { &dryBuffer, &shimmerBuffer, &bypassBuffer })
        work->setSize (numOutputChannels, preparedBlockSize);

    const auto latency = shimmerEngine.latencySamples;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize,
                                        (juce::uint32) juce::jmax (1, numOutputChannels) };

    for (auto* line : { &reverbPathDelay, &dryPathDelay })
    {
        line->setMaximumDelayInSamples (juce::jmax (1, latency));
        line->prepare (spec);
        line->setDelay ((float) latency);
        line->reset();
    }

    bypassPathDelay.prepare (numOutputChannels, preparedBlockSize, latency);

    // JUCE tells the host only when the figure differs from the one last reported.
    setLatencySamples (latency);

    updateParameters();

    inputGainSmoother.setCurrentAndTargetValue (decibelsToGain (raw.inputGain->load()));
    outputGainSmoother.setCurrentAndTargetValue (decibelsToGain (raw.outputGain->load()));
    masterMixSmoother.setCurrentAndTargetValue (percent (raw.masterMix));
    shimmerMixSmoother.setCurrentAndTargetValue (percent (raw.shimmerMix));
    bypassFade.setCurrentAndTargetValue (isOn (raw.bypass) ? 1.0f : 0.0f);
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
        for (int ch = 0; ch < juce::jmin (numChannels, numInputs); ++ch)
            makeFinite (buffer.getWritePointer (ch), numSamples);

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

    // Before the first prepareToPlay there is no size to keep to.
    if (numSamples <= preparedBlockSize || preparedBlockSize == 0)
    {
        processPiece (buffer);
        return;
    }

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        processPiece (piece);
    }
}

void VelunorAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // The stages keep running while bypassed, so that switching back fades into the sound they
    // would have made all along, not into a tail left from before.
    bypassFade.setTargetValue (isOn (raw.bypass) ? 1.0f : 0.0f);
    bypassBuffer.setSize (numChannels, numSamples, false, false, true);
    bypassPathDelay.process (buffer, bypassBuffer);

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
        delayThrough (dryPathDelay, ch, buffer.getReadPointer (ch), dryBuffer.getWritePointer (ch), numSamples);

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

    if (bypassFade.isSmoothing())
    {
        // Written so that where both sounds are the same sample the fade gives that sample, and
        // so that each end gives its own sound exactly.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto towardsBypass = bypassFade.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& sample = buffer.getWritePointer (ch)[i];
                const auto bypassed = bypassBuffer.getReadPointer (ch)[i];
                sample = towardsBypass < 1.0f ? sample + towardsBypass * (bypassed - sample) : bypassed;
            }
        }
    }
    else if (bypassFade.getCurrentValue() > 0.5f)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, bypassBuffer, ch, 0, numSamples);
    }
}

void VelunorAudioProcessor::processSpaceStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    shimmerBuffer.setSize (numChannels, numSamples, false, false, true);
    shimmerEngine.process (buffer, shimmerBuffer);
    reverbTank.process (buffer);

    for (int ch = 0; ch < numChannels; ++ch)
        delayThrough (reverbPathDelay, ch, buffer.getReadPointer (ch), buffer.getWritePointer (ch), numSamples);

    const auto shimmerOn = shimmerEngine.settings.enabled;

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

// Hosts may supply no play head, no position or no tempo, so the last usable tempo is kept,
// starting from 120. The test above 1 also turns away zero, negative and NaN values. Call it only
// from processBlock, where the play head's position is valid.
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

// The order is written as a text property of the state tree, so it is saved along with the
// parameters, while getStageOrder reads it back through the tracker built on that tree.
void VelunorAudioProcessor::setStageOrder (const StageOrder& order)
{
    const juce::ScopedLock lock (stateLock);
    // The null undo manager means a reorder cannot be undone through the state.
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

    // Both switches are on only until the message thread turns one off; meanwhile the one
    // turned on last runs alone.
    auto reverbOn = isOn (raw.reverbEnabled);
    auto shimmerOn = isOn (raw.shimmerEnabled);

    if (reverbOn && shimmerOn)
        (lastSpaceSwitchOn.load() == SpaceSwitch::shimmer ? reverbOn : shimmerOn) = false;

    auto& reverb = reverbTank.settings;
    reverb.enabled = reverbOn;
    reverb.size = percent (raw.reverbSize);
    reverb.decaySeconds = raw.reverbDecay->load();
    reverb.damping = percent (raw.reverbDamping);
    reverb.preDelayMs = raw.reverbPreDelayMs->load();
    reverb.modulation = percent (raw.reverbModulation);
    reverb.mix = percent (raw.reverbMix);
    reverbTank.updateCoefficients();

    shimmerEngine.settings = shimmerSettingsFromControls (shimmerOn, percent (raw.shimmerAmount),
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

    // Works on a copy of the state; if no XML can be made from it, destData is left as it was.
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VelunorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The blob's layout is JUCE's (copyXmlToBinary); it is unpacked here rather than with
    // getXmlFromBinary so that its text goes through the same guarded parse as a preset file.
    constexpr juce::uint32 magic = 0x21324356;

    // A blob starts with four bytes of magic and four of text length, both little-endian, and the
    // text begins at byte 8. Requiring more than 8 bytes keeps both header reads inside the data.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return;

    // A length of 2^31 or more turns negative in the cast, 0xFFFFFFFF becoming -1, and is turned
    // away below along with 0.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return;

    // fromUTF8 copies the bytes as they are, UTF-8 or not; the parse checks them before anything
    // else reads them.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, textLength));

    // Parsing happens before the lock is taken, so a long document does not hold up a save or a
    // reorder. Text that does not parse leaves the current state alone.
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

    const auto turnedOn = parameterID == paramIds::reverbEnabled ? SpaceSwitch::reverb : SpaceSwitch::shimmer;
    lastSpaceSwitchOn.store (turnedOn);

    // The timer has the last word in every case. Off the message thread it does the work: this
    // runs inside the switch's own notification, which holds its listener lock, and setting the
    // other switch takes that one's, so two threads doing so the opposite way round at once (the
    // host automating one switch while the user or a preset turns on the other) would deadlock.
    // On the message thread the other switch goes off at once, but when the change is the host's
    // own, this runs inside the plug-in wrapper's delivery of it, and the wrapper passes on to the
    // host nothing set in there: the timer tells the host again, from outside.
    spaceSwitchTurnedOn.store (turnedOn);

    if (juce::MessageManager::existsAndIsCurrentThread())
        turnOffPartnerOf (turnedOn);
}

void VelunorAudioProcessor::timerCallback()
{
    // Even when the switch has been turned off again since: turning it on turned the other off.
    if (const auto turnedOn = spaceSwitchTurnedOn.exchange (SpaceSwitch::none); turnedOn != SpaceSwitch::none)
        turnOffPartnerOf (turnedOn);
}

void VelunorAudioProcessor::turnOffPartnerOf (SpaceSwitch turnedOn)
{
    if (auto* parameter = apvts.getParameter (turnedOn == SpaceSwitch::reverb ? paramIds::shimmerEnabled
                                                                              : paramIds::reverbEnabled))
        parameter->setValueNotifyingHost (0.0f);
}

// A constant whatever the delay and reverb settings: it tells the host how long sound may go on
// after the input ends.
double VelunorAudioProcessor::getTailLengthSeconds() const { return 12.0; }
bool VelunorAudioProcessor::acceptsMidi() const { return false; }
bool VelunorAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* VelunorAudioProcessor::getBypassParameter() const
{
    // Given this parameter, the host bypasses by setting it, and processBlock's early return does
    // the rest.
    return apvts.getParameter (paramIds::bypass);
}

juce::AudioProcessorEditor* VelunorAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor.
    return new VelunorAudioProcessorEditor (*this);
}

bool VelunorAudioProcessor::hasEditor() const { return true; }
int VelunorAudioProcessor::getNumPrograms() { return 1; }
int VelunorAudioProcessor::getCurrentProgram() { return 0; }
void VelunorAudioProcessor::setCurrentProgram (int) {}

// Hosts list the one program by this name; a nameless one fails the VST3 validator's program scan.
const juce::String VelunorAudioProcessor::getProgramName (int) { return "Default"; }

void VelunorAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VelunorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    // Allows mono to mono, stereo to stereo and mono to stereo, the last relying on processBlock
    // to fill the second channel. Stereo to mono is refused, and so is a disabled input.
    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}
} // namespace velunor

// JUCE's plugin wrappers look for this function by name outside any namespace, and they own the
// processor it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new velunor::VelunorAudioProcessor();
}

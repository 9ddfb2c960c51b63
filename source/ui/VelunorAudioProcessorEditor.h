/*
 * Declares the editor window and fixes how long its parts live. The fixed children are direct
 * members, while the parameter controls live in three owning arrays and are reached through plain
 * pointers for layout. Members are destroyed in reverse order of declaration, so the controls and
 * the bypass attachment go before the button, the views and the look-and-feel. Moving a member can
 * therefore change what still exists while another one is being destroyed.
 */
#pragma once

#include "ui/LifecycleDisplay.h"
#include "ui/ParameterCombo.h"
#include "ui/ParameterKnob.h"
#include "ui/ParameterToggle.h"
#include "ui/PresetBar.h"
#include "ui/SignalChainTrainView.h"
#include "ui/VelunorLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor
{
class VelunorAudioProcessor;

// The plug-in's window: a fixed 1220 x 790 faceplate with the header (maker, logo, presets,
// version, BYPASS), the four stage panels, the display with the stage order over its lower part,
// and the master row. Every child sits at constant bounds that match the background artwork.
class VelunorAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelunorAudioProcessorEditor (VelunorAudioProcessor& processorToEdit);
    ~VelunorAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // These three create a control for one parameter, keep it in the matching array, show it and
    // return it; the caller stores the pointer for resized().
    ParameterKnob* addKnob (const juce::String& identifier, const juce::String& caption, bool useVioletAccent);
    ParameterToggle* addToggle (const juce::String& identifier, const juce::String& caption, bool useVioletAccent);
    ParameterCombo* addCombo (const juce::String& identifier, const juce::String& caption);

    void drawStagePanelHeader (juce::Graphics& g, float x, float y, const juce::String& badge,
                               const juce::String& title, bool violet);
    // Takes no x: section labels are drawn in the left column only.
    void drawSectionLabel (juce::Graphics& g, float y, const juce::String& text, juce::Colour accent);

    // Not owned. The processor must outlive the editor, whose controls are bound to its
    // parameters.
    VelunorAudioProcessor& audioProcessor;
    // Before every child, so it outlives them; the destructor also detaches it first.
    VelunorLookAndFeel editorLookAndFeel;
    // Either image may be invalid after a failed decode; paint() then leaves it out.
    juce::Image backgroundImage;
    juce::Image logoImage;

    LifecycleDisplay lifecycleDisplay;
    PresetBar presetBar;
    SignalChainTrainView signalChainView;
    juce::TextButton bypassButton { "BYPASS" };
    // Declared after the button, so it is destroyed first and can still detach from it.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    juce::OwnedArray<ParameterKnob> knobs;
    juce::OwnedArray<ParameterToggle> toggles;
    juce::OwnedArray<ParameterCombo> combos;

    // Non-owning; the arrays above own the controls. resized() places them through these.
    ParameterKnob* gateRateHzKnob = nullptr;
    ParameterKnob* gateDepthKnob = nullptr;
    ParameterKnob* gateSmoothKnob = nullptr;
    ParameterKnob* gatePulseWidthKnob = nullptr;
    ParameterKnob* gateAutoPanAmountKnob = nullptr;
    ParameterKnob* delayTimeMsKnob = nullptr;
    ParameterKnob* delayFeedbackKnob = nullptr;
    ParameterKnob* delayMixKnob = nullptr;
    ParameterKnob* delayTapeWowFlutterKnob = nullptr;
    ParameterKnob* delayTapeSaturationKnob = nullptr;
    ParameterKnob* delayLowCutHzKnob = nullptr;
    ParameterKnob* delayHighCutHzKnob = nullptr;
    ParameterKnob* reverbSizeKnob = nullptr;
    ParameterKnob* reverbDecayKnob = nullptr;
    ParameterKnob* reverbDampingKnob = nullptr;
    ParameterKnob* reverbPreDelayMsKnob = nullptr;
    ParameterKnob* reverbModulationKnob = nullptr;
    ParameterKnob* reverbMixKnob = nullptr;
    ParameterKnob* shimmerAmountKnob = nullptr;
    ParameterKnob* shimmerCharacterKnob = nullptr;
    ParameterKnob* shimmerSpaceKnob = nullptr;
    ParameterKnob* shimmerMixKnob = nullptr;
    ParameterKnob* shimmerAirAmountKnob = nullptr;
    ParameterKnob* inputGainKnob = nullptr;
    ParameterKnob* masterMixKnob = nullptr;
    ParameterKnob* outputGainKnob = nullptr;

    // Null until the constructor assigns them. A new control needs three matching edits: the
    // pointer here, the add call in the constructor and the bounds in resized().
    ParameterToggle* gateEnabledToggle = nullptr;
    ParameterToggle* gateSyncToggle = nullptr;
    ParameterToggle* gateAutoPanToggle = nullptr;
    ParameterToggle* gateSineShapeToggle = nullptr;
    ParameterToggle* gateGatedEnabledToggle = nullptr;
    ParameterToggle* delayEnabledToggle = nullptr;
    ParameterToggle* delaySyncToggle = nullptr;
    ParameterToggle* delayPingPongToggle = nullptr;
    ParameterToggle* delayTapeModeToggle = nullptr;
    ParameterToggle* reverbEnabledToggle = nullptr;
    ParameterToggle* shimmerEnabledToggle = nullptr;

    ParameterCombo* gateDivisionCombo = nullptr;
    ParameterCombo* delayDivisionCombo = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunorAudioProcessorEditor)
};
} // namespace velunor

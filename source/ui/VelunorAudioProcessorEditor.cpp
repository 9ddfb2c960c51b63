/*
 * Builds the plug-in window, binds its controls to the processor's parameters and paints the
 * static faceplate. The constructor creates the knobs, switches and lists through addKnob,
 * addToggle and addCombo, which keep the object in an owning array and return a plain pointer. It
 * sets the size last, which makes JUCE call resized() to place them. paint() draws only what does
 * not change, such as artwork, logo, titles and section labels; the children draw the live values
 * over it. Text positions in paint() and control bounds in resized() are separate constants for
 * the same panels, so moving a panel means changing both.
 */
#include "ui/VelunorAudioProcessorEditor.h"

#include "BinaryData.h"
#include "core/ParameterLayout.h"
#include "core/VelunorAudioProcessor.h"
#include "ui/ComponentProperties.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace velunor
{
namespace
{
// The positions in paint() and resized() are constants chosen for this size; a change here alone
// stretches the artwork away from the controls.
constexpr int editorWidth = 1220, editorHeight = 790;

const juce::Colour makerColour { 0xffa8afbb };
const juce::Colour versionColour { 0xff727b89 };
const juce::Colour panelTitleColour { 0xffc9ced8 };
const juce::Colour sectionTextColour { 0xff626b78 };
const juce::Colour sectionDividerColour { 0xff2b313a };
const juce::Colour masterLabelColour { 0xff9aa2ae };

// Draws one line of text, not a stroke; text too wide for the box ends in an ellipsis.
void drawLine (juce::Graphics& g, const juce::String& text, float x, float y, float w, float h,
               juce::Justification justification)
{
    g.drawText (text, juce::Rectangle<float> (x, y, w, h), justification, true);
}

// Data that cannot be decoded gives an invalid image, which paint() tests for before drawing, so
// the window still opens without its artwork.
juce::Image loadImage (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

VelunorAudioProcessorEditor::VelunorAudioProcessorEditor (VelunorAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      lifecycleDisplay (processorToEdit, processorToEdit.apvts),
      presetBar (processorToEdit.getPresetManager()),
      signalChainView (processorToEdit)
{
    // Children that set no look of their own inherit this one through the component tree,
    // including those added later in this constructor.
    setLookAndFeel (&editorLookAndFeel);
    // Tells JUCE not to paint what lies behind, so paint() must cover the whole area itself, also
    // when the artwork is missing; its opening fill must stay.
    setOpaque (true);

    // Decoded once per editor: an image cache would outlive a plug-in module that a host unloads.
    backgroundImage = loadImage (BinaryData::background_png, BinaryData::background_pngSize);
    logoImage = loadImage (BinaryData::qorv_logo_png, BinaryData::qorv_logo_pngSize);

    // Later children lie in front. The stage order view overlaps the display, so it must be added
    // after it, or the display would cover it and take its clicks.
    addAndMakeVisible (lifecycleDisplay);
    addAndMakeVisible (presetBar);
    addAndMakeVisible (signalChainView);

    bypassButton.setClickingTogglesState (true);
    // Makes the look-and-feel draw the button on an image plate; without the property it gets the
    // flat panel.
    bypassButton.getProperties().set (chromeButton, true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.apvts, paramIds::bypass, bypassButton);

    // Creation order is the z-order and the keyboard order: panel by panel, left column first.
    gateEnabledToggle = addToggle (paramIds::gateEnabled, {}, false);
    gateSyncToggle = addToggle (paramIds::gateSync, "Sync", false);
    gateAutoPanToggle = addToggle (paramIds::gateAutoPan, "Auto-Pan", false);
    gateSineShapeToggle = addToggle (paramIds::gateSineShape, "Sine", false);
    gateGatedEnabledToggle = addToggle (paramIds::gateGatedEnabled, "Gated", false);
    gateDivisionCombo = addCombo (paramIds::gateDivision, {});
    gateRateHzKnob = addKnob (paramIds::gateRateHz, "Rate", false);
    gateDepthKnob = addKnob (paramIds::gateDepth, "Depth", false);
    gateSmoothKnob = addKnob (paramIds::gateSmooth, "Smooth", false);
    gatePulseWidthKnob = addKnob (paramIds::gatePulseWidth, "Width", false);
    gateAutoPanAmountKnob = addKnob (paramIds::gateAutoPanAmount, "Pan Amount", false);

    // The switch that turns a stage on has no caption: it sits at the right end of the painted
    // panel header, which carries the name.
    delayEnabledToggle = addToggle (paramIds::delayEnabled, {}, false);
    delaySyncToggle = addToggle (paramIds::delaySync, "Sync", false);
    delayPingPongToggle = addToggle (paramIds::delayPingPong, "Ping-Pong", false);
    delayTapeModeToggle = addToggle (paramIds::delayTapeMode, "Tape", false);
    delayDivisionCombo = addCombo (paramIds::delayDivision, {});
    delayTimeMsKnob = addKnob (paramIds::delayTimeMs, "Time", false);
    delayFeedbackKnob = addKnob (paramIds::delayFeedback, "Feedback", false);
    delayMixKnob = addKnob (paramIds::delayMix, "Mix", false);
    delayTapeWowFlutterKnob = addKnob (paramIds::delayTapeWowFlutter, "Wow/Flutter", false);
    delayTapeSaturationKnob = addKnob (paramIds::delayTapeSaturation, "Saturation", false);
    delayLowCutHzKnob = addKnob (paramIds::delayLowCutHz, "Low Cut", false);
    delayHighCutHzKnob = addKnob (paramIds::delayHighCutHz, "High Cut", false);

    reverbEnabledToggle = addToggle (paramIds::reverbEnabled, {}, false);
    reverbSizeKnob = addKnob (paramIds::reverbSize, "Size", false);
    reverbDecayKnob = addKnob (paramIds::reverbDecay, "Decay", false);
    reverbDampingKnob = addKnob (paramIds::reverbDamping, "Damping", false);
    reverbPreDelayMsKnob = addKnob (paramIds::reverbPreDelayMs, "Pre-Delay", false);
    reverbModulationKnob = addKnob (paramIds::reverbModulation, "Modulation", false);
    reverbMixKnob = addKnob (paramIds::reverbMix, "Mix", false);

    shimmerEnabledToggle = addToggle (paramIds::shimmerEnabled, {}, true);
    shimmerAirAmountKnob = addKnob (paramIds::shimmerAirAmount, "Air", true);
    shimmerAmountKnob = addKnob (paramIds::shimmerAmount, "Amount", true);
    shimmerCharacterKnob = addKnob (paramIds::shimmerCharacter, "Character", true);
    shimmerSpaceKnob = addKnob (paramIds::shimmerSpace, "Space", true);
    shimmerMixKnob = addKnob (paramIds::shimmerMix, "Mix", true);

    inputGainKnob = addKnob (paramIds::inputGain, "Input", false);
    // The last argument picks the violet accent, used for the shimmer panel and here for the
    // master mix.
    masterMixKnob = addKnob (paramIds::masterMix, "Mix", true);
    outputGainKnob = addKnob (paramIds::outputGain, "Output", false);

    // The faceplate artwork is drawn for exactly this size.
    setResizable (false, false);
    // Must stay last: the change of size calls resized(), which uses the control pointers assigned
    // above without a null check.
    setSize (editorWidth, editorHeight);
}

VelunorAudioProcessorEditor::~VelunorAudioProcessorEditor()
{
    // Before any child goes: none of them may draw with a look-and-feel that is being destroyed.
    setLookAndFeel (nullptr);
}

// The array owns the knob and nothing removes it before the editor goes, so the returned pointer
// stays valid for the editor's life.
ParameterKnob* VelunorAudioProcessorEditor::addKnob (const juce::String& identifier, const juce::String& caption,
                                                     bool useVioletAccent)
{
    auto* knob = knobs.add (std::make_unique<ParameterKnob> (audioProcessor.apvts, identifier, caption, useVioletAccent));
    addAndMakeVisible (knob);
    return knob;
}

ParameterToggle* VelunorAudioProcessorEditor::addToggle (const juce::String& identifier, const juce::String& caption,
                                                         bool useVioletAccent)
{
    auto* toggle = toggles.add (std::make_unique<ParameterToggle> (audioProcessor.apvts, identifier, caption, useVioletAccent));
    addAndMakeVisible (toggle);
    return toggle;
}

ParameterCombo* VelunorAudioProcessorEditor::addCombo (const juce::String& identifier, const juce::String& caption)
{
    auto* combo = combos.add (std::make_unique<ParameterCombo> (audioProcessor.apvts, identifier, caption));
    addAndMakeVisible (combo);
    return combo;
}

void VelunorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (makerColour);
    g.setFont (getBarlowCondensedMediumFont (12.0f));
    drawLine (g, "Q O R V   S O N I C S", 48.0f, 26.0f, 230.0f, 20.0f, juce::Justification::centredLeft);

    if (logoImage.isValid())
        g.drawImageWithin (logoImage, getWidth() / 2 - 23, 17, 46, 35, juce::RectanglePlacement::centred);

    g.setColour (versionColour);
    g.setFont (getRajdhaniMediumFont (10.0f));
    drawLine (g, juce::String ("v") + JucePlugin_VersionString, 960.0f, 28.0f, 76.0f, 18.0f, juce::Justification::centredRight);

    drawStagePanelHeader (g, 29.0f, 102.0f, "RM", "Rhythm Modulator", false);
    drawStagePanelHeader (g, 29.0f, 433.0f, "DL", "Delay", false);
    drawStagePanelHeader (g, 937.0f, 102.0f, "RV", "Reverb", false);
    drawStagePanelHeader (g, 937.0f, 433.0f, "SH", "Shimmer", true);

    // These belong to the rhythm panel: each label lies above the row of controls it heads, for
    // example y = 205 above the Sine switch at 229 in resized().
    drawSectionLabel (g, 130.0f, "CLOCK", palette::cyan);
    drawSectionLabel (g, 205.0f, "01", palette::cyan);
    drawSectionLabel (g, 252.0f, "02", palette::cyan);
    drawSectionLabel (g, 336.0f, "03", palette::cyan);

    // One period of a sine beside the "Sine" switch, rising first.
    juce::Path sine;

    for (int i = 0; i <= 82; ++i)
    {
        const auto x = 126.0f + (float) i;
        // Screen y grows downwards, so the subtraction makes the first half rise. The curve swings
        // 5 either side of 239 and, as i runs to 82 inclusive, ends back on 239 at x = 208.
        const auto y = 239.0f - 5.0f * std::sin (2.0f * juce::MathConstants<float>::pi * (float) i / 82.0f);

        if (i == 0)
            sine.startNewSubPath (x, y);
        else
            sine.lineTo (x, y);
    }

    g.setColour (palette::cyan.withAlpha ((juce::uint8) 87));
    g.strokePath (sine, juce::PathStrokeType (0.85f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (masterLabelColour);
    g.setFont (getOxaniumBoldFont (11.0f));
    drawLine (g, "MASTER", 329.0f, 653.0f, 82.0f, 18.0f, juce::Justification::centredLeft);
}

// The badge takes the first 25 units and the title starts right after it. The flag colours the
// badge only; the title has the same colour in all four panels.
void VelunorAudioProcessorEditor::drawStagePanelHeader (juce::Graphics& g, float x, float y, const juce::String& badge,
                                                        const juce::String& title, bool violet)
{
    g.setColour (violet ? palette::lightViolet : palette::cyan);
    g.setFont (getRajdhaniMediumFont (10.0f));
    drawLine (g, badge, x, y, 25.0f, 20.0f, juce::Justification::centredLeft);

    g.setColour (panelTitleColour);
    g.setFont (getOxaniumBoldFont (13.0f));
    drawLine (g, title.toUpperCase(), x + 25.0f, y, 205.0f, 20.0f, juce::Justification::centredLeft);
}

// Only y varies, since x is fixed to the left column. For y = 130 the accent dash lies at 137, the
// text box runs from 130 to 145 and the divider lies at 144, spanning x = 29 to 287.
void VelunorAudioProcessorEditor::drawSectionLabel (juce::Graphics& g, float y, const juce::String& text,
                                                    juce::Colour accent)
{
    g.setColour (accent.withAlpha ((juce::uint8) 0x61));
    g.fillRoundedRectangle (29.0f, y + 7.0f, 11.0f, 1.0f, 0.5f);

    g.setColour (sectionTextColour);
    g.setFont (getRajdhaniMediumFont (7.5f));
    drawLine (g, text, 45.0f, y, 58.0f, 15.0f, juce::Justification::centredLeft);

    g.setColour (sectionDividerColour.withAlpha ((juce::uint8) 189));
    g.fillRect (29.0f, y + 14.0f, 258.0f, 1.0f);
}

void VelunorAudioProcessorEditor::resized()
{
    // Constant bounds, matched to the panels of the background artwork.
    bypassButton.setBounds (1092, 24, 78, 30);
    // Inside the display's bounds, which run from y = 89 to 628, and centred on the same x = 610.
    // The width of 464 leaves 49 on each side of the 366 wide row for the arrows and labels.
    signalChainView.setBounds (378, 582, 464, 35);
    lifecycleDisplay.setBounds (309, 89, 602, 539);
    presetBar.setBounds (650, 24, 297, 30);

    gateEnabledToggle->setBounds (257, 103, 31, 20);
    gateSyncToggle->setBounds (29, 150, 63, 22);
    gateAutoPanToggle->setBounds (29, 367, 91, 22);
    gateSineShapeToggle->setBounds (29, 229, 67, 22);
    gateGatedEnabledToggle->setBounds (29, 276, 67, 22);
    gateDivisionCombo->setBounds (96, 149, 72, 25);
    gateRateHzKnob->setBounds (171, 143, 54, 70);
    gateDepthKnob->setBounds (234, 143, 54, 70);
    gateSmoothKnob->setBounds (126, 266, 58, 70);
    gatePulseWidthKnob->setBounds (205, 266, 58, 70);
    gateAutoPanAmountKnob->setBounds (131, 350, 64, 66);

    delayEnabledToggle->setBounds (257, 434, 31, 20);
    delaySyncToggle->setBounds (29, 464, 63, 22);
    delayPingPongToggle->setBounds (99, 464, 91, 22);
    delayTapeModeToggle->setBounds (197, 464, 69, 22);
    delayDivisionCombo->setBounds (29, 493, 72, 25);
    // Four columns of 58 at a pitch of 67 leave gaps of 9; the second row below starts at the same
    // x = 26.
    delayTimeMsKnob->setBounds (26, 524, 58, 78);
    delayFeedbackKnob->setBounds (93, 524, 58, 78);
    delayMixKnob->setBounds (160, 524, 58, 78);
    delayTapeWowFlutterKnob->setBounds (227, 524, 58, 78);
    delayTapeSaturationKnob->setBounds (26, 612, 58, 78);
    delayLowCutHzKnob->setBounds (93, 612, 58, 78);
    delayHighCutHzKnob->setBounds (160, 612, 58, 78);

    reverbEnabledToggle->setBounds (1165, 103, 31, 20);
    reverbSizeKnob->setBounds (939, 151, 66, 78);
    reverbDecayKnob->setBounds (1018, 151, 66, 78);
    reverbDampingKnob->setBounds (1097, 151, 66, 78);
    reverbPreDelayMsKnob->setBounds (939, 247, 66, 78);
    reverbModulationKnob->setBounds (1018, 247, 66, 78);
    reverbMixKnob->setBounds (1097, 247, 66, 78);

    shimmerEnabledToggle->setBounds (1165, 434, 31, 20);
    shimmerAirAmountKnob->setBounds (932, 540, 58, 60);
    shimmerAmountKnob->setBounds (932, 466, 58, 60);
    shimmerCharacterKnob->setBounds (1000, 466, 58, 60);
    shimmerSpaceKnob->setBounds (1068, 466, 58, 60);
    shimmerMixKnob->setBounds (1136, 466, 58, 60);

    // The middle knob's centre, 578 + 32 = 610, is the middle of the 1220 wide window; its
    // neighbours stand 129 to either side.
    inputGainKnob->setBounds (449, 648, 64, 80);
    masterMixKnob->setBounds (578, 648, 64, 80);
    outputGainKnob->setBounds (707, 648, 64, 80);
}
} // namespace velunor

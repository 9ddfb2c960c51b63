/*
 * Pairs a switch of fixed size with an optional caption and binds it to a parameter, so that a
 * click changes the parameter and a change from the host moves the switch. The constructor
 * prepares both children before binding, and the layout depends on whether there is a caption.
 */
#include "ui/ParameterToggle.h"

#include "ui/ComponentProperties.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace velunor
{
ParameterToggle::ParameterToggle (juce::AudioProcessorValueTreeState& apvts, const juce::String& identifier,
                                  const juce::String& caption, bool useVioletAccent)
{
    label.setText (caption.toUpperCase(), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (getRajdhaniMediumFont (8.5f));
    label.setColour (juce::Label::textColourId, palette::muted);
    addAndMakeVisible (label);

    button.setClickingTogglesState (true);
    button.getProperties().set (violetAccent, useVioletAccent);
    // The caption is drawn by a separate label, so the title gives screen readers a name for the
    // button.
    button.setTitle (caption);
    addAndMakeVisible (button);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, identifier, button);
}

ParameterToggle::~ParameterToggle() = default;

void ParameterToggle::resized()
{
    constexpr int switchWidth = 31, switchHeight = 17;
    const int width = getWidth(), height = getHeight();

    if (label.getText().isEmpty())
    {
        label.setBounds (0, 0, 0, 0);
        button.setBounds ((width - switchWidth) / 2, (height - switchHeight) / 2, switchWidth, switchHeight);
        return;
    }

    // The switch gets a 34-pixel column on the right, and the caption the rest. At a width of 100
    // the label is 66 wide and the switch starts at x = 67; below 34 the label shrinks to nothing.
    const int labelWidth = juce::jmin (width, juce::jmax (0, width - 34));
    label.setBounds (0, 0, labelWidth, height);
    button.setBounds (labelWidth + (width - labelWidth - switchWidth) / 2, (height - switchHeight) / 2,
                      switchWidth, switchHeight);
}
} // namespace velunor

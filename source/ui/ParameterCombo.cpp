/*
 * Builds a drop-down from a choice parameter's options, binds the two together, and centres the
 * list over an optional caption. An empty caption leaves the label hidden and gives the list the
 * whole area.
 */
#include "ui/ParameterCombo.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace velunor
{
ParameterCombo::ParameterCombo (juce::AudioProcessorValueTreeState& apvts, const juce::String& identifier,
                                const juce::String& caption)
{
    // Item IDs start at 1, because JUCE reserves 0 for "nothing selected".
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (identifier)))
        comboBox.addItemList (choice->choices, 1);

    addAndMakeVisible (comboBox);

    // The list must be filled by now, because the attachment selects the item for the parameter's
    // current value as it is constructed.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, identifier, comboBox);

    if (caption.isNotEmpty())
    {
        label.setText (caption.toUpperCase(), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (getBarlowCondensedMediumFont (8.5f));
        label.setColour (juce::Label::textColourId, palette::muted);
        addAndMakeVisible (label);
    }
}

ParameterCombo::~ParameterCombo() = default;

void ParameterCombo::resized()
{
    if (label.getText().isEmpty())
    {
        comboBox.setBounds (getLocalBounds());
        return;
    }

    // At 100 by 77 the list sits at (14, 14), 72 by 25, and the caption takes 11 pixels from y =
    // 54.
    const int width = getWidth(), height = getHeight();
    const int top = juce::jmin (height, 54);
    const int comboWidth = juce::jmin (width, 72);
    comboBox.setBounds ((width - comboWidth) / 2, (top - 25) / 2, comboWidth, 25);
    label.setBounds (0, top, width, juce::jmin (height - top, 11));
}
} // namespace velunor

/*
 * Joins a rotary slider to a parameter and prints the value with its unit underneath. The
 * constructor looks the parameter up, styles the children and binds the slider last. From then on,
 * a change from a drag or from the host moves the slider, whose callback rewrites the text. The
 * parameter pointer supplies the default value and the unit, and may be null.
 */
#include "ui/ParameterKnob.h"

#include "core/ParameterLayout.h"
#include "ui/ComponentProperties.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace velunor
{
ParameterKnob::ParameterKnob (juce::AudioProcessorValueTreeState& apvts, const juce::String& identifier,
                              const juce::String& caption, bool useVioletAccent)
    : parameter (apvts.getParameter (identifier)), parameterID (identifier)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // JUCE measures these angles clockwise from the top, so the travel runs from 216 to 504
    // degrees: a 288-degree sweep with the gap centred at the bottom.
    slider.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);

    // Without a parameter there is no default to return to, and the knob stays unbound.
    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    slider.getProperties().set (violetAccent, useVioletAccent);
    slider.setMouseDragSensitivity (170);
    addAndMakeVisible (slider);

    nameLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (getBarlowCondensedMediumFont (8.5f));
    nameLabel.setColour (juce::Label::textColourId, palette::muted);
    addAndMakeVisible (nameLabel);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (getRajdhaniMediumFont (10.0f));
    valueLabel.setColour (juce::Label::textColourId, palette::text.withAlpha ((juce::uint8) 235));
    addAndMakeVisible (valueLabel);

    // Set before the attachment exists, so the text also follows the value that the attachment
    // first gives the slider.
    slider.onValueChange = [this] { updateValueText(); };

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, identifier, slider);
    // The slider calls back only when its value changes, so a parameter that already matches the
    // slider's starting value would otherwise leave the text blank.
    updateValueText();
}

ParameterKnob::~ParameterKnob() = default;

void ParameterKnob::resized()
{
    const int width = getWidth(), height = getHeight();
    // The proportions come from a height of 77, which splits into 54, 11 and 12. The value row
    // takes whatever remains, so rounding never leaves a gap or an overlap; at 154 the rows are
    // 108, 22 and 24.
    const float scale = (float) height / 77.0f;
    const int sliderHeight = juce::jmin (height, juce::roundToInt (54.0f * scale));
    const int captionHeight = juce::jmin (height - sliderHeight, juce::roundToInt (11.0f * scale));

    slider.setBounds (0, 0, width, sliderHeight);
    nameLabel.setBounds (0, sliderHeight, width, captionHeight);
    valueLabel.setBounds (0, sliderHeight + captionHeight, width, height - sliderHeight - captionHeight);
}

void ParameterKnob::updateValueText()
{
    const double value = slider.getValue();
    const juce::String unit = parameter != nullptr ? parameter->getLabel() : juce::String();

    // One decimal is the fallback for any other unit and for a missing parameter. Large values
    // drop their fixed decimals: 99.5 Hz reads 99.50, while 440 Hz reads 440.
    int decimals = 1;

    if (unit == "%")
        decimals = std::abs (value - std::round (value)) < 0.005 ? 0 : 1;
    else if (unit == "Hz")
        decimals = value >= 100.0 ? 0 : 2;
    else if (unit == "ms")
        decimals = value >= 100.0 ? 0 : 1;
    else if (unit == "s")
        decimals = 2;

    // With no decimals JUCE writes the stream's general form, which keeps a significant fraction
    // (350.5 ms) and drops a zero one (350 ms).
    juce::String text (value, decimals);

    // Zero gets a plus sign too; negative gains already carry their minus.
    if ((parameterID == paramIds::inputGain || parameterID == paramIds::outputGain) && value >= 0.0)
        text = "+" + text;

    if (unit.isNotEmpty())
        text << " " << unit;

    valueLabel.setText (text, juce::dontSendNotification);
}
} // namespace velunor

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor
{
// The editor's drawing of its standard widgets: text buttons on a plate, pill switches, ticked
// rotary knobs with a rotating face, framed combo boxes, and the fonts of menus and buttons.
// Each instance decodes its own images: a shared image cache would outlive a plug-in module that
// a host unloads.
class VelunorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VelunorLookAndFeel();
    ~VelunorLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    juce::Image knobImage, rectOffImage, rectOnImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunorLookAndFeel)
};

// Draws the useful region of a plate image, scaled into area and clipped to its rounded corners.
// A null image draws nothing.
void drawImagePlate (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float cornerRadius);
} // namespace velunor

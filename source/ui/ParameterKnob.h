#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor
{
// A rotary knob for one float parameter, with its caption and a live value text below it.
class ParameterKnob : public juce::Component
{
public:
    ParameterKnob (juce::AudioProcessorValueTreeState& apvts, const juce::String& identifier,
                   const juce::String& caption, bool useVioletAccent);
    ~ParameterKnob() override;

    void resized() override;

    // Rewrites the value text from the slider's current value.
    void updateValueText();

private:
    juce::Slider slider;
    juce::Label nameLabel;
    juce::Label valueLabel;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String parameterID;
    // Last, so it is destroyed first and never touches a destroyed slider.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKnob)
};
} // namespace velunor

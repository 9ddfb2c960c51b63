#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor
{
// A drop-down list for one choice parameter, with an optional caption below it.
class ParameterCombo : public juce::Component
{
public:
    ParameterCombo (juce::AudioProcessorValueTreeState& apvts, const juce::String& identifier,
                    const juce::String& caption);
    ~ParameterCombo() override;

    void resized() override;

private:
    juce::ComboBox comboBox;
    juce::Label label;
    // Last, so it is destroyed first and never touches a destroyed list.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterCombo)
};
} // namespace velunor

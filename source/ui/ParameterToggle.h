#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor
{
// An on/off switch for one bool parameter, with an optional caption on its left.
class ParameterToggle : public juce::Component
{
public:
    ParameterToggle (juce::AudioProcessorValueTreeState& apvts, const juce::String& identifier,
                     const juce::String& caption, bool useVioletAccent);
    ~ParameterToggle() override;

    void resized() override;

private:
    juce::Label label;
    juce::ToggleButton button;
    // Last, so it is destroyed first and never touches a destroyed button.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterToggle)
};
} // namespace velunor

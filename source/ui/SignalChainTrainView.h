#pragma once

#include "core/StageOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor
{
class VelunorAudioProcessor;

namespace test
{
    struct SignalChainTrainViewTestAccess;
}

// The stage order as three cars of a train between IN and OUT. Dragging a car past its
// neighbour's slot centre swaps the two; the release hands the order to the processor. While no
// drag runs, every repaint shows the processor's order, so a preset load or a restored state
// appears at the next repaint without any listener.
class SignalChainTrainView : public juce::Component
{
public:
    explicit SignalChainTrainView (VelunorAudioProcessor& processorToUse);
    ~SignalChainTrainView() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr float carWidth = 106.0f;
    static constexpr float carHeight = 27.0f;
    static constexpr float slotPitch = 130.0f; // car width plus a gap of 24
    static constexpr float rowWidth = 3.0f * carWidth + 2.0f * (slotPitch - carWidth);

    juce::Rectangle<float> getCarBounds (int slot) const;
    juce::String getStageLabel (int stage) const;

private:
    friend struct test::SignalChainTrainViewTestAccess;

    float getRowOrigin() const;
    float getSlotCentre (int slot) const;
    void drawConnector (juce::Graphics& g, float startX, float endX) const;
    void drawCar (juce::Graphics& g, int slot) const;

    VelunorAudioProcessor& processor;
    StageOrder order;
    int dragIndex = -1;
    float grabOffset = 0.0f;
    float dragX = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalChainTrainView)
};
} // namespace velunor

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor::test
{
// A component painted headlessly with a colour under it, so that a transparent component looks
// as it does over the editor's background.
inline juce::Image snapshotOverBackground (juce::Component& component, juce::Colour background)
{
    const auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
    juce::Image image (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.drawImageAt (snapshot, 0, 0);
    return image;
}
} // namespace velunor::test

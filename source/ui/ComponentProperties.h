#pragma once

#include <juce_core/juce_core.h>

namespace velunor
{
// Keys of boolean component properties that steer the look-and-feel per component; a component
// without the property counts as false.
extern const juce::Identifier chromeButton; // a button drawn on the image plate
extern const juce::Identifier violetAccent; // a knob or switch lit in violet instead of cyan
} // namespace velunor

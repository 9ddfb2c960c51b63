#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's named colours. Inline constants, so the whole process shares one instance of each.
namespace velunor::palette
{
inline const juce::Colour background { 0xff050609 };
inline const juce::Colour text { 0xffe9ecf3 };
inline const juce::Colour cyan { 0xff42d9ff };
inline const juce::Colour muted { 0xff7f8793 };
inline const juce::Colour violet { 0xff944cff };
inline const juce::Colour lightViolet { 0xffc190ff };
inline const juce::Colour lightCyan { 0xff96edff };
} // namespace velunor::palette

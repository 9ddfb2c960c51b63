#pragma once

#include <juce_core/juce_core.h>

namespace velunor
{
// One preset the user can pick: its display name, whether it is built in, and for a user preset
// its file (empty for a factory preset).
struct PresetEntry
{
    juce::String name;
    bool isFactory = false;
    juce::File file;
};
} // namespace velunor

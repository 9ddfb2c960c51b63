#pragma once

#include "core/PresetEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor
{
// Lists, loads, saves and deletes presets: the factory presets built into the plug-in and the
// user's preset files. A preset is the parameter state document as UTF-8 XML text. Message thread
// only; every operation reports success as its result and nothing else.
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    // The factory presets, then the user presets (read from the folder again on every call),
    // each part sorted by name without regard to case.
    juce::Array<PresetEntry> getAllPresets() const;

    // Replaces the whole parameter state with the preset's; on failure nothing changes.
    bool loadPreset (const PresetEntry& entry);

    // Writes the current state as a new user preset. An existing file is never replaced: a name
    // that is taken gets the first free " (2)", " (3)", ... suffix.
    bool savePreset (const juce::String& name);

    // Deletes a user preset's file; the current preset name stays.
    bool deletePreset (const PresetEntry& entry);

    juce::String getCurrentPresetName() const;

private:
    static juce::String sanitisePresetName (const juce::String& name);
    static juce::File getUserPresetFolder();
    juce::Array<PresetEntry> scanFactoryPresets() const;
    juce::Array<PresetEntry> scanUserPresets() const;
    bool writePresetFile (const juce::File& target) const;
    static bool applyPresetXml (juce::AudioProcessorValueTreeState& state, const juce::String& xmlText);
    static bool presetNameLess (const PresetEntry& first, const PresetEntry& second);

    juce::AudioProcessorValueTreeState& apvts;
    juce::Array<PresetEntry> factoryPresets;
    juce::String currentPresetName;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace velunor

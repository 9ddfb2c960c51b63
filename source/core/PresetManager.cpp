/*
 * Finds presets in two places, the data built into the binary and a folder of the user's files,
 * and moves the parameter state to and from them. Factory entries are listed once, at
 * construction, while user files are looked up on each call. Loading fetches the text and passes
 * it through applyPresetXml; saving turns the name into a free file name and writes a copy of the
 * state. The current name changes only after a load or save has succeeded.
 */
#include "core/PresetManager.h"

#include "core/StateDocument.h"

#include "BinaryData.h"

#include <algorithm>

namespace velunor
{
namespace
{
    const juce::String presetExtension { ".vlnpreset" };
    const juce::String homeFolderCandidate { "Library/Audio/Presets/Qorv Sonics/Velunor" };
    const juce::String applicationDataCandidate { "Application Support/Qorv Sonics/Velunor/Presets" };
    const juce::String untitledName { "Untitled" };
    constexpr int firstCollisionNumber = 2;

    // A preset's file in the folder, its name taken as one file name and never as a path:
    // File::getChildFile would read a name starting with "~" as somebody's home folder.
    juce::File presetFileIn (const juce::File& folder, const juce::String& presetName)
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + presetName + presetExtension);
    }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : apvts (state), factoryPresets (scanFactoryPresets())
{
}

juce::Array<PresetEntry> PresetManager::getAllPresets() const
{
    auto presets = factoryPresets;
    presets.addArray (scanUserPresets());
    return presets;
}

bool PresetManager::loadPreset (const PresetEntry& entry)
{
    juce::String text;

    if (entry.isFactory)
    {
        // The listing dropped the extension, so it is put back to find the resource again. The
        // comparison below ignores case because the listing accepts the extension in any case.
        const auto target = entry.name + presetExtension;
        const char* identifier = nullptr;

        for (int i = 0; i < BinaryData::namedResourceListSize && identifier == nullptr; ++i)
            if (const auto* fileName = BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]))
                if (target.compareIgnoreCase (juce::String::fromUTF8 (fileName)) == 0)
                    identifier = BinaryData::namedResourceList[i];

        if (identifier == nullptr)
            return false;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (identifier, size);

        if (data == nullptr || size <= 0)
            return false;

        text = juce::String::fromUTF8 (data, size);
    }
    else
    {
        if (! entry.file.existsAsFile())
            return false;

        // A file that cannot be read gives an empty text, which then fails to parse.
        text = entry.file.loadFileAsString();
    }

    if (! applyPresetXml (apvts, text))
        return false;

    currentPresetName = entry.name;
    return true;
}

bool PresetManager::savePreset (const juce::String& name)
{
    const auto baseName = sanitisePresetName (name);
    const auto folder = getUserPresetFolder();

    auto finalName = baseName;
    auto candidate = presetFileIn (folder, finalName);

    // Only files count as taken: a folder of the candidate's name makes the write fail.
    for (int number = firstCollisionNumber; candidate.existsAsFile(); ++number)
    {
        // Built from baseName on each pass, so suffixes do not pile up: with "Pad" and "Pad (2)"
        // taken, the result is "Pad (3)".
        finalName = baseName + " (" + juce::String (number) + ")";
        candidate = presetFileIn (folder, finalName);
    }

    if (! writePresetFile (candidate))
        return false;

    currentPresetName = finalName;
    return true;
}

bool PresetManager::deletePreset (const PresetEntry& entry)
{
    // deleteFile also reports success for a file that is not there, so a missing one is turned
    // down here.
    if (entry.isFactory || ! entry.file.existsAsFile())
        return false;

    return entry.file.deleteFile();
}

juce::String PresetManager::getCurrentPresetName() const
{
    return currentPresetName;
}

juce::String PresetManager::sanitisePresetName (const juce::String& name)
{
    auto result = name.trim();

    // These separate paths or are forbidden in Windows file names. Different names can become the
    // same one: "a/b" and "a:b" both give "a_b", and the second one saved gets a suffix.
    for (auto c : { '/', '\\', ':', '*', '?', '"', '<', '>', '|' })
        result = result.replaceCharacter ((juce::juce_wchar) c, '_');

    while (result.startsWithChar ('.'))
        result = result.substring (1);

    // Dropping dots can bare a space: ". Pad" becomes " Pad" and then "Pad".
    result = result.trim();
    return result.isEmpty() ? untitledName : result;
}

// The home folder is created if it is missing, even when presets are only being listed. The
// fallback is returned without being created: scanUserPresets treats a missing folder as empty,
// and writePresetFile creates it.
juce::File PresetManager::getUserPresetFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (homeFolderCandidate);

    if (home.isDirectory() || home.createDirectory().wasOk())
        return home;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (applicationDataCandidate);
}

juce::Array<PresetEntry> PresetManager::scanFactoryPresets() const
{
    juce::Array<PresetEntry> presets;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* fileName = BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]);

        if (fileName == nullptr)
            continue;

        const auto name = juce::String::fromUTF8 (fileName);

        if (name.endsWithIgnoreCase (presetExtension))
            presets.add (PresetEntry { name.dropLastCharacters (presetExtension.length()), true, {} });
    }

    std::sort (presets.begin(), presets.end(), presetNameLess);
    return presets;
}

juce::Array<PresetEntry> PresetManager::scanUserPresets() const
{
    juce::Array<PresetEntry> presets;
    const auto folder = getUserPresetFolder();

    if (! folder.isDirectory())
        return presets;

    // false keeps the search out of subfolders. Each entry keeps its file, so loading and deleting
    // do not depend on the display name.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
        presets.add (PresetEntry { file.getFileNameWithoutExtension(), false, file });

    std::sort (presets.begin(), presets.end(), presetNameLess);
    return presets;
}

bool PresetManager::writePresetFile (const juce::File& target) const
{
    // copyState brings the latest parameter values into the tree before copying it, so the file
    // matches the controls.
    const auto xml = apvts.copyState().createXml();

    if (xml == nullptr || ! target.getParentDirectory().createDirectory().wasOk())
        return false;

    // JUCE's write would fail on a folder in the way too, but only after retrying for a while.
    if (target.isDirectory())
        return false;

    // A name such as CON on Windows opens a device rather than a file: only a file on disk is
    // a saved preset.
    return xml->writeTo (target) && target.existsAsFile();
}

bool PresetManager::applyPresetXml (juce::AudioProcessorValueTreeState& state, const juce::String& xmlText)
{
    const auto xml = parseStateDocument (xmlText);
    return xml != nullptr && replaceStateFromXml (state, *xml);
}

// Strictly less, as std::sort requires: names that differ only in case compare as equal, and their
// order among themselves is not fixed.
bool PresetManager::presetNameLess (const PresetEntry& first, const PresetEntry& second)
{
    return first.name.compareIgnoreCase (second.name) < 0;
}
} // namespace velunor

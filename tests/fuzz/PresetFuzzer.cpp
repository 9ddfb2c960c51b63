// A user preset is a file anybody can edit or damage. Any file contents: a preset the manager
// refuses leaves the state and the current preset name exactly as they were; one it loads gives
// a state that holds together, saves as a preset that loads back to the same state, and
// processes audio.

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

using namespace velunor;
using namespace velunor::fuzz;

namespace
{
// A home folder of the run's own, so that saving a preset never touches the user's presets; in
// memory where the system offers a folder there, since every input writes files.
struct TemporaryHome
{
    juce::File folder = (juce::File ("/dev/shm").isDirectory() ? juce::File ("/dev/shm")
                                                                : juce::File::getSpecialLocation (juce::File::tempDirectory))
                            .getChildFile ("velunor-fuzz-home-" + juce::Uuid().toString());

    TemporaryHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        check (juce::File::getSpecialLocation (juce::File::userHomeDirectory) == folder, "the home folder moved");
    }

    ~TemporaryHome() { folder.deleteRecursively(); }
};

PresetEntry userPreset (const juce::File& file)
{
    return { file.getFileNameWithoutExtension(), false, file };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    initialiseJuceOnce();
    static TemporaryHome home;
    static BaselineProcessor first (BaselineProcessor::Kind::awayFromDefaults);
    static BaselineProcessor second (BaselineProcessor::Kind::defaults);

    const auto input = home.folder.getChildFile ("Input.vlnpreset");
    check (input.replaceWithData (data, size), "the input file is written");

    first.restoreBaseline();
    const auto nameBefore = first.processor.getPresetManager().getCurrentPresetName();
    const auto loaded = first.processor.getPresetManager().loadPreset (userPreset (input));
    const auto after = snapshotOf (first.processor);
    const auto name = first.processor.getPresetManager().getCurrentPresetName();
    checkInvariants (first.processor);

    check (loaded == (expectedDocument (input.loadFileAsString()) != nullptr), "a preset loads exactly when it is a state document");

    if (! loaded)
    {
        checkSame (first.baseline, after, "a refused preset changes nothing");
        check (name == nameBefore, "a refused preset keeps the current preset name");
        return 0;
    }

    check (name == "Input", "a loaded preset becomes the current preset");

    second.restoreBaseline();
    check (second.processor.getPresetManager().loadPreset (userPreset (input)), "a preset loads whatever came before");
    const auto secondAfter = snapshotOf (second.processor);
    checkInvariants (second.processor);
    checkAppliedAlike (first, after, second, secondAfter);

    // Saved again as a preset, it loads back to the same state; and it survives a host's blob.
    auto& presets = first.processor.getPresetManager();
    check (presets.savePreset ("Saved"), "the loaded state saves as a preset");
    const auto saved = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                           .getChildFile ("Library/Audio/Presets/Qorv Sonics/Velunor/Saved.vlnpreset");
    check (saved.existsAsFile(), "the preset file is where the manager keeps user presets");

    second.restoreBaseline();
    check (second.processor.getPresetManager().loadPreset (userPreset (saved)), "a saved preset loads");
    checkSame (after, snapshotOf (second.processor), "a saved preset loads to the state it was saved from");
    check (saved.deleteFile(), "the saved preset is removed");

    checkRoundTrip (after, second);
    first.checkProcessedBlock();
    return 0;
}

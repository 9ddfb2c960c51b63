#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velunor::test
{
// Points HOME at a fresh, empty folder for its lifetime, so user presets (and the standalone
// program's settings) are read and written there and never in the real user's home; restores
// HOME and removes the folder afterwards. HOME does not move the home folder on Windows.
struct TemporaryHome
{
    TemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("velunor-home-" + juce::Uuid().toString())) // unique across test processes
    {
        folder.createDirectory();

        if (const auto* value = std::getenv ("HOME"))
            previousHome = value;

       #if ! JUCE_WINDOWS
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
       #endif
    }

    ~TemporaryHome()
    {
       #if ! JUCE_WINDOWS
        if (previousHome)
            ::setenv ("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv ("HOME");
       #endif

        folder.deleteRecursively();
    }

    bool isInUse() const { return juce::File::getSpecialLocation (juce::File::userHomeDirectory) == folder; }

    const juce::File folder;

private:
    std::optional<std::string> previousHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
} // namespace velunor::test

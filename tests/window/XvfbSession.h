#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <sys/types.h>

namespace velunor::test
{
// A private X server for one test: Xvfb on a display number it picks itself (so tests may run
// side by side), DISPLAY pointing at it for this process and every program it starts, and the
// server stopped again at the end. There is no window manager, as on a bare CI machine.
class XvfbSession
{
public:
    XvfbSession();
    ~XvfbSession();

    bool isRunning() const { return serverPid > 0 && displayName.isNotEmpty(); }
    const juce::String& getDisplayName() const { return displayName; }

    // Runs a command line tool (xdotool, import) to its end, at most timeoutMs; its output, or
    // nothing when it failed or took too long.
    static std::optional<juce::String> run (const juce::StringArray& arguments, int timeoutMs = 15000);

    // The whole screen, as the user would see it, kept as a test artefact under the given name.
    juce::Image takeScreenshot (const juce::String& artefactName) const;

    // Presses the left button at one point, moves in small steps to another and releases there,
    // as a hand on a mouse would.
    static bool drag (juce::Point<int> from, juce::Point<int> to);
    static bool click (juce::Point<int> at);

private:
    pid_t serverPid = -1;
    juce::String displayName;
    std::optional<juce::String> previousDisplay;

    JUCE_DECLARE_NON_COPYABLE (XvfbSession)
};

// Where the editor's top-left corner lies in a screenshot: the place where the parts of the
// faceplate artwork that nothing covers appear pixel for pixel. Empty when the editor is not
// (or not yet) on the screen.
std::optional<juce::Point<int>> findEditorOnScreen (const juce::Image& screen);

// The editor's faceplate artwork, as the plug-in embeds it.
const juce::Image& getBackgroundArtwork();

// Waits, running the message loop when there is one, until the condition holds or the time is up.
bool waitUntil (std::function<bool()> condition, int timeoutMs, bool runMessageLoop);

juce::File getArtefactFolder();
} // namespace velunor::test

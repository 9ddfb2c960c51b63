#include "support/HostPlayHead.h"
#include "support/HostedSpaceSwitches.h"
#include "window/XvfbSession.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The VST3 as a host shows it: the built bundle loaded through JUCE's own VST3 hosting, its
// editor opened in a window of the host on a desktop. The screenshot is kept as a test artefact
// (vst3-hosted-editor.png).
namespace velunor::test
{
namespace
{
// The desktop must exist before JUCE's windowing starts in this process, and outlive it: the
// plug-in module, and with it its own connection to the display, goes at JUCE's shutdown.
struct HostDesktop
{
    XvfbSession xvfb;
    juce::ScopedJuceInitialiser_GUI juce;
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, VELUNOR_VST3_BUNDLE);

    if (types.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
}

// The plug-in's editor in a window of the host, at a known place on the desktop.
struct HostWindow
{
    explicit HostWindow (juce::AudioProcessorEditor& editor)
    {
        // Without a window manager, a window without JUCE's title bar shows its content at its
        // own top-left corner.
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&editor, true);
        window.setTopLeftPosition (60, 40);
        window.setVisible (true);
    }

    ~HostWindow() { window.clearContentComponent(); }

    // Where the editor shows on the screen, once the plug-in has drawn it.
    std::optional<juce::Point<int>> waitUntilDrawn (const XvfbSession& xvfb, const juce::String& screenshotName)
    {
        std::optional<juce::Point<int>> onScreen;
        waitUntil ([&]
        {
            onScreen = findEditorOnScreen (xvfb.takeScreenshot (screenshotName));
            return onScreen.has_value();
        },
                   30000, true);
        return onScreen;
    }

    juce::DocumentWindow window { "Velunor host", juce::Colours::black, 0 };
};

} // namespace

TEST (HostedVst3, OpensItsEditorInAHostWindow)
{
    HostDesktop desktop;
    ASSERT_TRUE (desktop.xvfb.isRunning()) << "Xvfb did not start";

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1220);
    EXPECT_EQ (editor->getHeight(), 790);
    EXPECT_FALSE (editor->isResizable()) << "the plug-in's view is of fixed size";

    {
        HostWindow window (*editor);
        const auto onScreen = window.waitUntilDrawn (desktop.xvfb, "vst3-hosted-editor");
        ASSERT_TRUE (onScreen.has_value()) << "the plug-in did not draw its editor into the host's window";
        EXPECT_EQ (*onScreen, window.window.getScreenPosition());
    }

    editor.reset();
    plugin.reset();
}

// With the plug-in's editor open, which makes the host's thread the plug-in's message thread, the
// plug-in hears the host's change inside the wrapper's delivery of it.
TEST (HostedVst3, SpaceSwitchesTheHostTurnsOnEndAsTheHostShowsThemWithTheEditorOpen)
{
    HostDesktop desktop;
    ASSERT_TRUE (desktop.xvfb.isRunning()) << "Xvfb did not start";

    for (const auto& c : spaceSwitchCases())
    {
        SCOPED_TRACE (describe (c));

        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        HostPlayHead playHead;
        plugin->setPlayHead (&playHead);
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        HostWindow window (*editor);
        ASSERT_TRUE (window.waitUntilDrawn (desktop.xvfb, "vst3-hosted-editor-switches").has_value());

        expectSpaceSwitchesEndAsTheHostShowsThem (
            *plugin, c, [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); },
            [] (std::function<bool()> condition, int ms) { waitUntil (condition, ms, true); });
    }
}
} // namespace velunor::test

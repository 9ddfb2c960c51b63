#include "window/XvfbSession.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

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
} // namespace

TEST (HostedVst3, OpensItsEditorInAHostWindow)
{
    HostDesktop desktop;
    ASSERT_TRUE (desktop.xvfb.isRunning()) << "Xvfb did not start";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, VELUNOR_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1220);
    EXPECT_EQ (editor->getHeight(), 790);
    EXPECT_FALSE (editor->isResizable()) << "the plug-in's view is of fixed size";

    {
        // Without a window manager, a window without JUCE's title bar shows its content at its
        // own top-left corner.
        juce::DocumentWindow window ("Velunor host", juce::Colours::black, 0);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (60, 40);
        window.setVisible (true);

        std::optional<juce::Point<int>> onScreen;
        waitUntil ([&]
        {
            onScreen = findEditorOnScreen (desktop.xvfb.takeScreenshot ("vst3-hosted-editor"));
            return onScreen.has_value();
        },
                   30000, true);

        ASSERT_TRUE (onScreen.has_value()) << "the plug-in did not draw its editor into the host's window";
        EXPECT_EQ (*onScreen, window.getScreenPosition());

        window.clearContentComponent();
    }

    editor.reset();
    plugin.reset();
}
} // namespace velunor::test

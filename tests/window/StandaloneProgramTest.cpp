#include "support/TemporaryHome.h"
#include "window/XvfbSession.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The standalone program as a user meets it: started on a desktop, looked at, a stage dragged to
// another place in the chain and a knob turned with the mouse, closed with its close button and
// started again. Screenshots are kept as test artefacts (standalone-*.png).
namespace velunor::test
{
namespace
{
// In editor pixels: the first car of the chain view, the centre of the second slot beyond which
// a dragged car takes that slot, and the delay mix knob's dial.
const juce::Point<int> firstCar { 378 + 49 + 53, 582 + 4 + 13 };
const juce::Point<int> pastSecondSlot { 378 + 179 + 53 + 30, 582 + 4 + 13 };
const juce::Point<int> delayMixDial { 160 + 29, 524 + 27 };

struct SavedState
{
    juce::String stageOrder;
    float delayMix = -1.0f;
};

// What the program saved when it closed: its settings file holds the processor's state blob.
std::optional<SavedState> readSavedState (const juce::File& home)
{
    const auto settings = juce::parseXML (home.getChildFile (".config/Velunor.settings"));

    if (settings == nullptr)
        return std::nullopt;

    juce::MemoryBlock blob;

    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            blob.fromBase64Encoding (value->getStringAttribute ("val"));

    const auto state = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    if (state == nullptr)
        return std::nullopt;

    SavedState saved { state->getStringAttribute ("stageOrder") };

    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "delayMix")
            saved.delayMix = (float) param->getDoubleAttribute ("value");

    return saved;
}

class Standalone
{
public:
    explicit Standalone (XvfbSession& x) : xvfb (x) {}
    ~Standalone() { program.kill(); }

    // Starts the program and waits until its window shows the editor; the editor's place on the
    // screen, or nothing.
    std::optional<juce::Point<int>> start (const juce::String& screenshotName)
    {
        if (! program.start (juce::StringArray { VELUNOR_STANDALONE }, 0))
            return std::nullopt;

        std::optional<juce::Point<int>> editor;
        waitUntil ([&]
        {
            editor = findEditorOnScreen (xvfb.takeScreenshot (screenshotName));
            return editor.has_value() || ! program.isRunning();
        },
                   30000, false);
        return editor;
    }

    // Clicks the close button at the right end of the window's title bar and waits for the
    // program to save its settings and end.
    bool close()
    {
        const auto window = XvfbSession::run ({ "xdotool", "search", "--onlyvisible", "--name", "^Velunor$" });

        if (! window)
            return false;

        const auto geometry = XvfbSession::run ({ "xdotool", "getwindowgeometry", "--shell",
                                                  juce::StringArray::fromLines (*window)[0] });

        if (! geometry)
            return false;

        juce::StringPairArray values;

        for (const auto& line : juce::StringArray::fromLines (*geometry))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        // A 1-pixel frame, then the 26-pixel title bar whose last 31 pixels are the close button.
        const juce::Point<int> closeButton { values["X"].getIntValue() + values["WIDTH"].getIntValue() - 1 - 15,
                                             values["Y"].getIntValue() + 1 + 13 };

        return XvfbSession::click (closeButton) && program.waitForProcessToFinish (20000);
    }

    // Why the editor did not show, when the program ended instead.
    juce::String describeEnd() const
    {
        return program.isRunning() ? juce::String() : "; the program ended with code " + juce::String (program.getExitCode());
    }

private:
    XvfbSession& xvfb;
    juce::ChildProcess program;
};

// The mean colour difference between two screenshots over an area of the editor.
float meanDifference (const juce::Image& a, juce::Point<int> originA, const juce::Image& b, juce::Point<int> originB,
                      juce::Rectangle<int> area)
{
    float sum = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (originA.x + x, originA.y + y), q = b.getPixelAt (originB.x + x, originB.y + y);
            sum += (float) (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                            + std::abs (p.getBlue() - q.getBlue()));
        }

    return sum / (3.0f * 255.0f * (float) area.getWidth() * (float) area.getHeight());
}
} // namespace

TEST (StandaloneProgram, KeepsAStageDraggedAndAKnobTurnedByMouseAcrossARestart)
{
    TemporaryHome home;
    ASSERT_TRUE (home.isInUse());
    XvfbSession xvfb;
    ASSERT_TRUE (xvfb.isRunning()) << "Xvfb did not start";

    const juce::Rectangle<int> chainView { 378, 582, 464, 35 }, delayMixKnob { 160, 524, 58, 78 };
    juce::Image changedScreen;
    juce::Point<int> changedOrigin;
    SavedState firstRun;

    {
        Standalone program (xvfb);
        const auto editor = program.start ("standalone-first-start");
        ASSERT_TRUE (editor.has_value()) << "the editor did not appear on the screen" << program.describeEnd();

        ASSERT_TRUE (XvfbSession::drag (*editor + firstCar, *editor + pastSecondSlot));
        ASSERT_TRUE (XvfbSession::drag (*editor + delayMixDial, *editor + delayMixDial - juce::Point<int> (0, 40)));

        changedScreen = xvfb.takeScreenshot ("standalone-after-changes");
        changedOrigin = *editor;
        ASSERT_TRUE (program.close()) << "the close button did not end the program";

        const auto saved = readSavedState (home.folder);
        ASSERT_TRUE (saved.has_value()) << "no saved state in the settings file";
        firstRun = *saved;
    }

    // The rhythm modulator now runs second; 40 pixels up on a 170-pixel range raise the mix from
    // its default of 35 % by about 23.5 %.
    EXPECT_EQ (firstRun.stageOrder, "DGR");
    EXPECT_NEAR (firstRun.delayMix, 35.0f + 100.0f * 40.0f / 170.0f, 3.0f);

    {
        Standalone program (xvfb);
        const auto editor = program.start ("standalone-restarted");
        ASSERT_TRUE (editor.has_value()) << "the editor did not appear after the restart" << program.describeEnd();

        const auto screen = xvfb.takeScreenshot ("standalone-restarted");
        EXPECT_LT (meanDifference (screen, *editor, changedScreen, changedOrigin, delayMixKnob), 0.002f)
            << "the knob shows the turned value again";
        EXPECT_LT (meanDifference (screen, *editor, changedScreen, changedOrigin, chainView), 0.01f)
            << "the chain shows the dragged order again";

        ASSERT_TRUE (program.close());
    }

    // Had the settings not come back, the second run would have saved the defaults.
    const auto secondRun = readSavedState (home.folder);
    ASSERT_TRUE (secondRun.has_value());
    EXPECT_EQ (secondRun->stageOrder, "DGR");
    EXPECT_EQ (secondRun->delayMix, firstRun.delayMix);
}
} // namespace velunor::test

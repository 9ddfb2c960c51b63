#include "ui/LifecycleDisplay.h"

#include "core/ParameterLayout.h"
#include "support/ProcessorFixture.h"
#include "support/ComponentSnapshot.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velunor
{
namespace test
{
    struct LifecycleDisplayTestAccess
    {
        static void tick (LifecycleDisplay& d) { d.timerCallback(); }
        static float level (const LifecycleDisplay& d) { return d.smoothedLevel; }
        static double phase (const LifecycleDisplay& d) { return d.animationPhase; }
        static void setPhase (LifecycleDisplay& d, double seconds) { d.animationPhase = seconds; }
        static void setLevel (LifecycleDisplay& d, float level) { d.smoothedLevel = level; }
        static int timerInterval (const LifecycleDisplay& d) { return d.getTimerInterval(); }
    };
} // namespace test

namespace
{
using Access = test::LifecycleDisplayTestAccess;

struct DisplayFixture : ::testing::Test
{
    test::ProcessorFixture fixture;
    LifecycleDisplay display { fixture.processor, fixture.processor.apvts };

    DisplayFixture()
    {
        fixture.prepare (48000.0, 64);
        display.setSize (602, 539);
    }

    // One audio block whose input peaks at the given magnitude.
    void feedPeak (float peak)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        buffer.setSample (0, 10, peak);
        fixture.process (buffer);
    }
};
} // namespace

TEST_F (DisplayFixture, LevelFollowerRisesFastFallsSlowlyAndClampsThePeak)
{
    feedPeak (1.0f);
    const float rising[] = { 0.3f, 0.51f, 0.657f, 0.7599f, 0.83193f };

    for (auto expected : rising)
    {
        Access::tick (display);
        EXPECT_NEAR (Access::level (display), expected, 1.0e-5f);
    }

    // Silent blocks let the stored peak fall by 0.86 each until it flushes to zero.
    for (int i = 0; i < 5000 && fixture.processor.getInputPeakLevel() > 0.0f; ++i)
        feedPeak (0.0f);

    ASSERT_EQ (fixture.processor.getInputPeakLevel(), 0.0f);

    const float falling[] = { 0.76954f, 0.71182f };

    for (auto expected : falling)
    {
        Access::tick (display);
        EXPECT_NEAR (Access::level (display), expected, 1.0e-5f);
    }

    for (int i = 0; i < 20; ++i)
    {
        const auto before = Access::level (display);
        Access::tick (display);
        EXPECT_NEAR (Access::level (display), before * 0.925f, 1.0e-6f);
    }
}

TEST_F (DisplayFixture, APeakAboveFullScaleCountsAsOneAndAHeldPeakIsSettledOn)
{
    feedPeak (4.0f);
    ASSERT_GT (fixture.processor.getInputPeakLevel(), 1.0f);
    Access::tick (display);
    EXPECT_NEAR (Access::level (display), 0.3f, 1.0e-6f);

    for (int i = 0; i < 200; ++i)
        Access::tick (display);

    EXPECT_NEAR (Access::level (display), 1.0f, 1.0e-5f);

    // Without further blocks the processor keeps its last level, and the follower comes to rest on it.
    test::ProcessorFixture quiet;
    quiet.prepare (48000.0, 64);
    LifecycleDisplay other { quiet.processor, quiet.processor.apvts };
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, -0.5f);
    quiet.process (buffer);

    for (int i = 0; i < 400; ++i)
        Access::tick (other);

    EXPECT_NEAR (Access::level (other), 0.5f, 1.0e-5f);
}

TEST_F (DisplayFixture, TheAnimationClockAdvancesAThirtiethPerTickEvenAfterDays)
{
    for (int i = 0; i < 30; ++i)
        Access::tick (display);

    EXPECT_NEAR (Access::phase (display), 1.0, 1.0e-12);

    // Three days on screen: every tick still moves the animation by 1/30 s, which a
    // single-precision clock (steps of 1/64 s there) could not.
    const double threeDays = 3.0 * 24.0 * 3600.0;
    Access::setPhase (display, threeDays);

    for (int i = 0; i < 30; ++i)
    {
        const auto before = Access::phase (display);
        Access::tick (display);
        EXPECT_NEAR (Access::phase (display) - before, 1.0 / 30.0, 1.0e-9);
    }

    // The periodic motion sees the same phase within its cycle as it would in the first seconds.
    EXPECT_NEAR (getDelayPulse (threeDays + 0.25, 500.0f, 100.0f, 100.0f), getDelayPulse (0.25, 500.0f, 100.0f, 100.0f), 1.0e-6f);
    EXPECT_NEAR (getDelayPulse (threeDays + 1.0 / 30.0, 500.0f, 100.0f, 100.0f),
                 0.65f * std::exp (-9.0f * (1.0f / 30.0f) / 0.5f), 1.0e-5f);
}

TEST (LifecycleShapes, RingCountFollowsTheDecayWithEvenRoundingAtTheEdges)
{
    struct Case { float decay; int rings; };
    const Case cases[] = { { 0.2f, 2 },  { 3.5f, 2 },   { 7.5f, 2 },  { 7.51f, 3 }, { 15.0f, 3 },
                           { 22.49f, 3 }, { 22.5f, 4 }, { 30.0f, 4 }, { 45.0f, 4 }, { -1.0f, 2 } };

    for (const auto& c : cases)
        EXPECT_EQ (getReverbRingCount (c.decay), c.rings) << c.decay;
}

TEST (LifecycleShapes, ShellAndWingsFollowTheShimmerAmount)
{
    // Closed and complete up to 18 %; the wings begin just above 22 %.
    auto s = getFigureShape (0.18f);
    EXPECT_EQ (s.halfSplit, 0.0f);
    EXPECT_EQ (s.halfFade, 0.0f);
    EXPECT_EQ (s.wingReveal, 0.0f);
    EXPECT_GT (getFigureShape (0.1801f).halfSplit, 0.0f);

    s = getFigureShape (0.22f);
    EXPECT_EQ (s.wingReveal, 0.0f);
    EXPECT_GT (s.halfSplit, 0.0f);
    EXPECT_GT (getFigureShape (0.2201f).wingReveal, 0.0f);

    // 40 %: the figure fully shown with its wings still folded, the halves most of the way apart.
    s = getFigureShape (0.40f);
    EXPECT_FLOAT_EQ (s.wingReveal, 1.0f);
    EXPECT_NEAR (s.halfSplit, 0.825f, 0.001f);
    EXPECT_NEAR (0.08f + 0.92f * s.wingSpread, 0.090f, 0.0005f);
    EXPECT_NEAR ((1.0f - s.wingSpread) * 32.0f, 31.6f, 0.05f);

    // From about 88.12 % the shell's presence is down to 0.01 and it is no longer drawn.
    EXPECT_LE (1.0f - getFigureShape (0.8812f).halfFade, 0.01f);
    EXPECT_GT (1.0f - getFigureShape (0.88f).halfFade, 0.01f);

    s = getFigureShape (1.0f);
    EXPECT_FLOAT_EQ (s.wingSpread, 1.0f);
    EXPECT_FLOAT_EQ (s.halfFade, 1.0f);
}

TEST (LifecycleShapes, DelayPulsePeaksAtTheStartOfEachPeriodWithAFloorOnThePeriod)
{
    EXPECT_NEAR (getDelayPulse (0.0, 350.0f, 100.0f, 100.0f), 0.65f, 1.0e-6f);
    EXPECT_NEAR (getDelayPulse (0.0, 350.0f, 0.0f, 0.0f), 0.3f * 0.55f, 1.0e-6f);
    EXPECT_NEAR (getDelayPulse (0.25, 500.0f, 100.0f, 100.0f), 0.65f * std::exp (-4.5f), 1.0e-6f);
    EXPECT_NEAR (getDelayPulse (1.0, 500.0f, 100.0f, 100.0f), 0.65f, 1.0e-5f) << "a new period starts";

    // 50 ms repeats pulse every 90 ms: 0.1 s is 10 ms into the second period, not the start of a third.
    EXPECT_NEAR (getDelayPulse (0.1, 50.0f, 100.0f, 100.0f), 0.65f * std::exp (-1.0f), 1.0e-4f);
    EXPECT_NEAR (getDelayPulse (0.1, 1.0f, 100.0f, 100.0f), getDelayPulse (0.1, 90.0f, 100.0f, 100.0f), 1.0e-6f);
}

TEST (LifecycleShapes, BodyHalvesFormASpindleAndWingsMirrorEachOther)
{
    // Together the halves are a spindle 110 wide and 299 tall, meeting on the centre line.
    const auto left = makeBodyHalfPath (false), right = makeBodyHalfPath (true);
    EXPECT_TRUE (right.contains (54.0f, 0.0f));
    EXPECT_FALSE (right.contains (56.0f, 0.0f));
    EXPECT_FALSE (right.contains (-1.0f, 0.0f));
    EXPECT_TRUE (left.contains (-54.0f, 0.0f));
    EXPECT_FALSE (left.contains (-56.0f, 0.0f));
    EXPECT_FALSE (left.contains (1.0f, 0.0f));
    EXPECT_FLOAT_EQ (right.getBounds().getY(), -145.0f);
    EXPECT_FLOAT_EQ (right.getBounds().getBottom(), 154.0f);

    const juce::Point<float> root { 300.0f, 200.0f };
    const auto l = makeWingPaths (root, -1.0f, 0.5f, 0.3f).outline.getBounds();
    const auto r = makeWingPaths (root, 1.0f, 0.5f, -0.3f).outline.getBounds();
    EXPECT_NEAR (root.x - l.getX(), r.getRight() - root.x, 1.0e-3f);
    EXPECT_NEAR (l.getY(), r.getY(), 1.0e-3f);
    EXPECT_NEAR (l.getBottom(), r.getBottom(), 1.0e-3f);

    // Unturned and unsqueezed, the right wing reaches from its base at root + 6 to 246 beyond it.
    const auto flat = makeWingPaths (root, 1.0f, 1.0f, 0.0f).outline.getBounds();
    EXPECT_NEAR (flat.getX(), root.x + 6.0f, 1.0e-3f);
    EXPECT_NEAR (flat.getRight(), root.x + 6.0f + 246.0f, 1.0e-3f);
    EXPECT_NEAR (flat.getY(), root.y - 174.0f, 1.0e-3f);
    EXPECT_NEAR (flat.getBottom(), root.y + 141.0f, 1.0e-3f);
}

TEST_F (DisplayFixture, TakesNoMouseClicksAndNamesItself)
{
    bool self = true, children = true;
    display.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (display.getTitle(), "Audio-reactive velunor display");
    EXPECT_FALSE (display.isOpaque());
    EXPECT_EQ (Access::timerInterval (display), 33);
}
} // namespace velunor

namespace velunor
{
namespace
{
const juce::Colour editorBackground { 0xff050609 };

// One still of the display at the editor's size over the editor's background, painted headlessly
// and kept as a picture to look at.
juce::Image paintDisplay (const char* name, std::initializer_list<std::pair<juce::String, float>> settings)
{
    test::ProcessorFixture fixture;

    for (const auto& [id, value] : settings)
        fixture.set (id, value);

    LifecycleDisplay display { fixture.processor, fixture.processor.apvts };
    display.setSize (602, 539);
    test::LifecycleDisplayTestAccess::setLevel (display, 0.6f);

    const auto image = test::snapshotOverBackground (display, editorBackground);
    test::writeArtefact (image, juce::String ("lifecycle-") + name);
    return image;
}

// How many pixels of the area show anything over the background.
int countDrawn (const juce::Image& image, juce::Rectangle<int> area)
{
    int drawn = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            drawn += image.getPixelAt (x, y) != editorBackground ? 1 : 0;

    return drawn;
}

// Columns of one row where a bright edge is drawn (the shell's seams stand out from its fill).
juce::Array<int> brightColumns (const juce::Image& image, int y, int fromX, int toX)
{
    juce::Array<int> columns;

    for (int x = fromX; x <= toX; ++x)
    {
        const auto c = image.getPixelAt (x, y);

        if (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) >= 72)
            columns.add (x);
    }

    return columns;
}
} // namespace

// The figure's centre is (301, 283.5); the figure is drawn at 0.84 of its size, a little more
// with level and pulse.
TEST (LifecycleSnapshots, PixelsShowRingsShellAndWingsAsTheSettingsSay)
{
    using namespace paramIds;
    const auto off = paintDisplay ("reverb-off", { { reverbEnabled, 0.0f }, { shimmerEnabled, 0.0f }, { delayEnabled, 0.0f } });
    const auto rings = paintDisplay ("reverb-on", { { reverbEnabled, 1.0f }, { reverbDecay, 30.0f }, { reverbSize, 100.0f } });
    const auto shimmer0 = paintDisplay ("shimmer-0", { { shimmerEnabled, 1.0f }, { shimmerAmount, 0.0f } });
    const auto shimmer40 = paintDisplay ("shimmer-40", { { shimmerEnabled, 1.0f }, { shimmerAmount, 40.0f } });
    const auto shimmer100 = paintDisplay ("shimmer-100", { { shimmerEnabled, 1.0f }, { shimmerAmount, 100.0f } });
    const auto pulse = paintDisplay ("delay-on", { { delayEnabled, 1.0f }, { delayMix, 100.0f }, { delayFeedback, 100.0f } });

    // Faint rings to the right of the figure, clear of the wave, only while the reverb is on.
    const juce::Rectangle<int> ringArea { 380, 100, 210, 140 };
    EXPECT_EQ (countDrawn (off, ringArea), 0);
    EXPECT_GT (countDrawn (rings, ringArea), 20);

    // The delay's pulse ring crosses the centre line above the shell's tip.
    const juce::Rectangle<int> pulseTop { 299, 128, 5, 11 };
    EXPECT_EQ (countDrawn (off, pulseTop), 0);
    EXPECT_GT (countDrawn (pulse, pulseTop), 0);

    // Below the wave, the closed shell shows one seam on the centre line; at 40 % the halves have
    // parted by about 19 pixels with the torso between them; at 100 % the shell is gone.
    for (const auto* closed : { &off, &shimmer0 })
    {
        const auto seams = brightColumns (*closed, 330, 280, 322);
        ASSERT_FALSE (seams.isEmpty());
        EXPECT_GE (seams.getFirst(), 299);
        EXPECT_LE (seams.getLast(), 302);
    }

    const auto parted = brightColumns (shimmer40, 330, 280, 322);
    ASSERT_FALSE (parted.isEmpty());
    EXPECT_TRUE (juce::isPositiveAndBelow (parted.getFirst() - 287, 9)) << parted.getFirst();
    EXPECT_TRUE (juce::isPositiveAndBelow (parted.getLast() - 306, 9)) << parted.getLast();

    for (auto x : parted)
        EXPECT_FALSE (x >= 297 && x <= 305) << x;

    EXPECT_NE (shimmer0.getPixelAt (281, 330), editorBackground);
    EXPECT_NE (shimmer40.getPixelAt (281, 330), editorBackground);
    EXPECT_EQ (shimmer100.getPixelAt (281, 330), editorBackground);

    // Wings: none while the shimmer amount is low, folded close to the body at 40 %, spread wide at 100 %.
    const juce::Rectangle<int> foldedTip { 244, 160, 13, 10 };
    EXPECT_EQ (countDrawn (shimmer0, foldedTip), 0);
    EXPECT_GT (countDrawn (shimmer40, foldedTip), 20);

    for (auto p : { juce::Point<int> (150, 330), juce::Point<int> (140, 170), juce::Point<int> (452, 330), juce::Point<int> (462, 170) })
    {
        EXPECT_EQ (shimmer0.getPixelAt (p.x, p.y), editorBackground) << p.toString();
        EXPECT_EQ (shimmer40.getPixelAt (p.x, p.y), editorBackground) << p.toString();
        EXPECT_NE (shimmer100.getPixelAt (p.x, p.y), editorBackground) << p.toString();
    }

    // The header is drawn in every still: the title's light pixels and the meter track.
    EXPECT_GT (countDrawn (off, { 230, 18, 142, 34 }), 300);
    EXPECT_NE (off.getPixelAt (140, 21), editorBackground);
}

// Nothing is cached between frames: a parameter changed after one paint shows in the very next.
TEST (LifecycleSnapshots, AParameterChangeShowsInTheNextFrame)
{
    test::ProcessorFixture fixture;
    LifecycleDisplay display { fixture.processor, fixture.processor.apvts };
    display.setSize (602, 539);
    const juce::Rectangle<int> ringArea { 380, 100, 210, 140 };

    fixture.set (paramIds::reverbEnabled, 0.0f);
    EXPECT_EQ (countDrawn (test::snapshotOverBackground (display, editorBackground), ringArea), 0);

    fixture.set (paramIds::reverbEnabled, 1.0f);
    fixture.set (paramIds::reverbDecay, 30.0f);
    EXPECT_GT (countDrawn (test::snapshotOverBackground (display, editorBackground), ringArea), 0);
}
} // namespace velunor

#include "ui/SignalChainTrainView.h"

#include "core/ParameterLayout.h"
#include "support/ProcessorFixture.h"
#include "support/ComponentSnapshot.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace velunor
{
namespace test
{
    struct SignalChainTrainViewTestAccess
    {
        static int dragIndex (const SignalChainTrainView& v) { return v.dragIndex; }
        static float dragX (const SignalChainTrainView& v) { return v.dragX; }
        static StageOrder order (const SignalChainTrainView& v) { return v.order; }
    };
} // namespace test

namespace
{
using Access = test::SignalChainTrainViewTestAccess;

// The view at the editor's size over a real processor, driven by synthesised mouse events.
struct ChainViewFixture : ::testing::Test
{
    test::ProcessorFixture fixture;
    VelunorAudioProcessor& processor = fixture.processor;
    SignalChainTrainView view { processor };

    ChainViewFixture() { view.setSize (464, 35); }

    // One gesture at a time: pressed at a point, then dragged and released wherever the test says.
    std::optional<test::MouseGesture> gesture;

    void press (float x, float y = 17.0f)
    {
        gesture.emplace (test::MouseGesture { view, { x, y } });
        gesture->press();
    }

    void drag (float x, float y = 17.0f) { gesture->dragTo ({ x, y }); }
    void release (float x, float y = 17.0f) { gesture->release ({ x, y }, true); }

    bool orderWasStored() const { return processor.apvts.state.hasProperty ("stageOrder"); }

    void paintOnce()
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paint (g);
    }
};
} // namespace

TEST_F (ChainViewFixture, CarsSitInTheirSlotsAndTheViewIdentifiesItself)
{
    const float lefts[] = { 49.0f, 179.0f, 309.0f };

    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ (view.getCarBounds (slot), juce::Rectangle<float> (lefts[slot], 4.0f, 106.0f, 27.0f)) << slot;

    const auto title = view.getTitle();
    EXPECT_EQ (title, juce::String (juce::CharPointer_UTF8 ("Signal processing order \xe2\x80\x94 drag stages to reorder")));
    EXPECT_EQ (title.indexOfChar ((juce::juce_wchar) 0x2014), 24);
    EXPECT_EQ (title.length(), 48);

    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    bool self = false, children = true;
    view.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);
}

TEST_F (ChainViewFixture, DraggingTheFirstCarRightSwapsOnlyOnceItsCentrePassesTheNextSlotCentre)
{
    press (60.0f); // grabbed 11 pixels into the first car
    ASSERT_EQ (Access::dragIndex (view), 0);

    drag (190.0f); // left edge 179, centre exactly 232
    EXPECT_EQ (Access::dragIndex (view), 0);
    EXPECT_EQ (Access::order (view), (StageOrder { 0, 1, 2 }));

    drag (190.5f);
    EXPECT_EQ (Access::dragIndex (view), 1);
    EXPECT_EQ (Access::order (view), (StageOrder { 1, 0, 2 }));
    EXPECT_FALSE (orderWasStored()) << "the processor hears of the order only at the release";

    // Back left: the swap is judged against the first slot's centre (102), not against where the
    // other car is drawn.
    drag (60.0f); // centre 102 exactly
    EXPECT_EQ (Access::dragIndex (view), 1);
    drag (59.5f);
    EXPECT_EQ (Access::dragIndex (view), 0);
    EXPECT_EQ (Access::order (view), (StageOrder { 0, 1, 2 }));

    drag (300.0f);
    release (300.0f);
    EXPECT_EQ (processor.getStageOrder(), (StageOrder { 1, 0, 2 }));
    EXPECT_EQ (Access::dragIndex (view), -1);
}

TEST_F (ChainViewFixture, APointerJumpingAcrossTwoSlotsMovesTheStageOneSlotPerEvent)
{
    press (60.0f);
    drag (460.0f); // clamped: left edge 358, centre 411, past both other slot centres
    EXPECT_FLOAT_EQ (Access::dragX (view), 358.0f);
    EXPECT_EQ (Access::dragIndex (view), 1);
    EXPECT_EQ (Access::order (view), (StageOrder { 1, 0, 2 }));

    drag (460.0f);
    EXPECT_EQ (Access::dragIndex (view), 2);
    EXPECT_EQ (Access::order (view), (StageOrder { 1, 2, 0 }));

    drag (460.0f);
    EXPECT_EQ (Access::dragIndex (view), 2);

    drag (-200.0f); // clamped at 0: centre 53, left of slot 1's centre 232
    EXPECT_FLOAT_EQ (Access::dragX (view), 0.0f);
    EXPECT_EQ (Access::dragIndex (view), 1);
    EXPECT_EQ (Access::order (view), (StageOrder { 1, 0, 2 }));

    release (-200.0f);
    EXPECT_EQ (processor.getStageOrder(), (StageOrder { 1, 0, 2 }));
}

TEST_F (ChainViewFixture, AReleaseWithoutMovementStoresTheUnchangedOrder)
{
    processor.apvts.state.setProperty ("stageOrder", "RGD", nullptr);
    press (200.0f, 10.0f); // the middle car
    EXPECT_EQ (Access::dragIndex (view), 1);

    // Taken away behind the view's back, so that the store at the release shows.
    processor.apvts.state.removeProperty ("stageOrder", nullptr);
    ASSERT_FALSE (orderWasStored());
    release (200.0f, 10.0f);
    EXPECT_EQ (processor.apvts.state.getProperty ("stageOrder").toString(), "RGD");
}

TEST_F (ChainViewFixture, APressOutsideTheCarsDoesNothing)
{
    // The gaps between cars, the margins, and just outside a car's edges (right and bottom are open).
    const juce::Point<float> misses[] = { { 20.0f, 17.0f }, { 160.0f, 17.0f }, { 155.0f, 17.0f }, { 60.0f, 3.9f },
                                          { 60.0f, 31.0f }, { 415.0f, 17.0f }, { 440.0f, 17.0f } };

    for (auto p : misses)
    {
        press (p.x, p.y);
        EXPECT_EQ (Access::dragIndex (view), -1) << p.toString();
        drag (p.x + 150.0f, p.y);
        release (p.x + 150.0f, p.y);
        EXPECT_FALSE (orderWasStored()) << p.toString();
    }

    press (49.0f, 4.0f); // the car's own top-left corner counts
    EXPECT_EQ (Access::dragIndex (view), 0);
}

TEST_F (ChainViewFixture, TheSpaceCarIsNamedAfterTheSpaceEffectThatIsOn)
{
    struct Case { float reverb, shimmer; const char* name; };
    const Case cases[] = { { 0, 0, "SPACE" }, { 1, 0, "REVERB" }, { 0, 1, "SHIMMER" }, { 1, 1, "SHIMMER" } };

    for (const auto& c : cases)
    {
        // Raw values, past the exclusivity handler, so that both can read as on.
        processor.apvts.getRawParameterValue (paramIds::reverbEnabled)->store (c.reverb);
        processor.apvts.getRawParameterValue (paramIds::shimmerEnabled)->store (c.shimmer);
        EXPECT_EQ (view.getStageLabel (2), c.name);
    }

    EXPECT_EQ (view.getStageLabel (0), "RHYTHM");
    EXPECT_EQ (view.getStageLabel (1), "DELAY");
    EXPECT_EQ (view.getStageLabel (3), "");
    EXPECT_EQ (view.getStageLabel (-1), "");
}

TEST_F (ChainViewFixture, AnOrderChangedElsewhereShowsAtTheNextIdleRepaintButNotDuringADrag)
{
    // A preset load replaces the whole state, stage order included.
    auto loaded = processor.apvts.copyState();
    loaded.setProperty ("stageOrder", "RDG", nullptr);
    processor.apvts.replaceState (loaded);
    EXPECT_EQ (Access::order (view), (StageOrder { 0, 1, 2 })) << "nothing changes before a repaint";
    paintOnce();
    EXPECT_EQ (Access::order (view), (StageOrder { 2, 1, 0 }));

    press (60.0f);
    drag (200.0f); // the space stage moves to slot 1
    EXPECT_EQ (Access::order (view), (StageOrder { 1, 2, 0 }));

    processor.setStageOrder ({ 0, 2, 1 });
    paintOnce();
    EXPECT_EQ (Access::order (view), (StageOrder { 1, 2, 0 })) << "a drag keeps its own order";

    release (200.0f);
    EXPECT_EQ (processor.getStageOrder(), (StageOrder { 1, 2, 0 })) << "the release writes the dragged order back";
}

TEST_F (ChainViewFixture, SnapshotsShowTheCarsIdleAndDragged)
{
    processor.apvts.getRawParameterValue (paramIds::shimmerEnabled)->store (1.0f);
    test::writeArtefact (test::snapshotOverBackground (view, juce::Colour (0xff050609)), "signal-chain-idle");

    press (60.0f);
    drag (150.0f);
    const auto image = test::snapshotOverBackground (view, juce::Colour (0xff050609));
    test::writeArtefact (image, "signal-chain-dragging");
}
} // namespace velunor

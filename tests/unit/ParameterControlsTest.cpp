/*
 * Exercises ParameterKnob, ParameterToggle and ParameterCombo against a live parameter state. The
 * binding is followed both ways: gestures and synchronous notifications on the inner JUCE widget
 * must end up in the parameter, and parameter changes must come back as widget state and value
 * text. The inner widgets are found by type and index among a control's children, so a new or
 * reordered child can break the helpers. Mouse tests size the control first, because their
 * positions come from the widget's bounds.
 */
#include "support/ProcessorFixture.h"
#include "support/UiTestSupport.h"
#include "ui/ParameterCombo.h"
#include "ui/ParameterKnob.h"
#include "ui/ParameterToggle.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace velunor::test
{
namespace
{
// A parameter state with ranges the plug-in's own parameters do not reach, to pin the value-text
// rules at their edges.
struct EdgeRangeProcessor : juce::AudioProcessor
{
    // The base class is complete when this member is built, so *this can be passed on.
    // createLayout is static because it runs during that construction and needs no members.
    juce::AudioProcessorValueTreeState apvts { *this, nullptr, "PARAMETERS", createLayout() };

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The range crosses 100, where the Hz text drops its decimals, and the 0.01 step makes
        // 99.99 a legal value just below it.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "wideHz", 1 }, "Wide Hz", juce::NormalisableRange<float> (0.0f, 200.0f, 0.01f),
            50.0f, juce::AudioParameterFloatAttributes().withLabel ("Hz")));
        // No label and both signs, to show that a unitless value gets neither a unit nor a plus.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "fineUnitless", 1 }, "Fine", juce::NormalisableRange<float> (-10.0f, 10.0f, 0.01f),
            0.0f, juce::AudioParameterFloatAttributes()));
        return layout;
    }

    // From here on the overrides do the least the base class asks for; these tests use the
    // processor for its parameters alone.
    const juce::String getName() const override { return "EdgeRange"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Counts the gesture brackets a host would see around a user's edit.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0;

    void parameterValueChanged (int, float) override {}
    // starting is true when a gesture begins and false when it ends, so one callback feeds both
    // counters.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};

juce::Slider& sliderOf (ParameterKnob& knob) { return childOfType<juce::Slider> (knob); }
// Label 0 is the caption and label 1 the value text, which follows from the order of the knob's
// children.
juce::Label& captionOf (ParameterKnob& knob) { return childOfType<juce::Label> (knob, 0); }
juce::String valueTextOf (ParameterKnob& knob) { return childOfType<juce::Label> (knob, 1).getText(); }

// Builds a new knob per call and sets the value through its slider; the synchronous notification
// updates the text before setValue returns. If the slider already holds the value, nothing is sent
// and the text from construction is returned. The value stays in the parameter afterwards.
juce::String valueTextAt (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, double value)
{
    ParameterKnob knob (apvts, id, "Caption", false);
    sliderOf (knob).setValue (value, juce::sendNotificationSync);
    return valueTextOf (knob);
}
} // namespace

TEST (ParameterKnobValueText, FollowsTheDecimalRulesOfEachUnit)
{
    ProcessorFixture fixture;
    EdgeRangeProcessor edges;

    struct Case
    {
        // A reference, so that one table can mix the plug-in's parameters with those of the edge
        // processor.
        juce::AudioProcessorValueTreeState& apvts;
        juce::String id;
        double value;
        juce::String expected;
    };

    // The gains show a sign and one decimal. Percent drops the decimal for whole numbers, judged
    // before rounding: 50.0 gives "50" but 49.99 gives "50.0". Milliseconds drop it for whole
    // numbers from 100 up, so 15 gives "15.0" and 350.5 keeps its half. Hz shows two decimals
    // below 100 and none in the cases from 100 up. Seconds show two, and a value without a unit
    // one.
    const Case cases[] = {
        { fixture.processor.apvts, "inputGain", 0.0, "+0.0 dB" },
        { fixture.processor.apvts, "inputGain", 12.3, "+12.3 dB" },
        { fixture.processor.apvts, "inputGain", -0.5, "-0.5 dB" },
        { fixture.processor.apvts, "outputGain", -6.5, "-6.5 dB" },
        { fixture.processor.apvts, "outputGain", 0.0, "+0.0 dB" },
        { fixture.processor.apvts, "masterMix", 100.0, "100 %" },
        { fixture.processor.apvts, "gateDepth", 50.0, "50 %" },
        { fixture.processor.apvts, "gateDepth", 49.99, "50.0 %" },
        { fixture.processor.apvts, "delayMix", 33.33, "33.3 %" },
        { fixture.processor.apvts, "shimmerCharacter", 0.0, "0 %" },
        { fixture.processor.apvts, "delayTimeMs", 350.0, "350 ms" },
        { fixture.processor.apvts, "delayTimeMs", 350.5, "350.5 ms" },
        { fixture.processor.apvts, "delayTimeMs", 99.9, "99.9 ms" },
        { fixture.processor.apvts, "delayTimeMs", 100.0, "100 ms" },
        { fixture.processor.apvts, "delayTimeMs", 4000.0, "4000 ms" },
        { fixture.processor.apvts, "reverbPreDelayMs", 15.0, "15.0 ms" },
        { fixture.processor.apvts, "gateRateHz", 4.0, "4.00 Hz" },
        { fixture.processor.apvts, "delayLowCutHz", 80.0, "80.00 Hz" },
        { fixture.processor.apvts, "delayLowCutHz", 100.0, "100 Hz" },
        { fixture.processor.apvts, "delayHighCutHz", 9000.0, "9000 Hz" },
        { fixture.processor.apvts, "delayHighCutHz", 20000.0, "20000 Hz" },
        { edges.apvts, "wideHz", 99.99, "99.99 Hz" },
        { edges.apvts, "wideHz", 100.0, "100 Hz" },
        { fixture.processor.apvts, "reverbDecay", 3.5, "3.50 s" },
        // Only the two gains carry a sign for positive values.
        { edges.apvts, "fineUnitless", 2.5, "2.5" },
        { edges.apvts, "fineUnitless", 0.0, "0.0" },
        { edges.apvts, "fineUnitless", -2.5, "-2.5" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valueTextAt (c.apvts, c.id, c.value), c.expected) << c.id << " at " << c.value;
}

TEST (ParameterKnobValueText, ShowsTheParameterValueFromConstruction)
{
    ProcessorFixture fixture;
    fixture.set ("reverbDecay", 12.0f);

    // The value is already set and nothing moves afterwards, so the constructor itself has to fill
    // in the text.
    ParameterKnob knob (fixture.processor.apvts, "reverbDecay", "Decay", false);

    EXPECT_DOUBLE_EQ (sliderOf (knob).getValue(), 12.0);
    EXPECT_EQ (valueTextOf (knob), "12.00 s");
}

TEST (ParameterControlsLayout, KnobRowsForTheHeightsTheEditorUses)
{
    ProcessorFixture fixture;
    ParameterKnob knob (fixture.processor.apvts, "delayMix", "Mix", false);

    struct Row
    {
        int height, slider, caption, value;
    };

    // The rows stack without gaps and use up the height: 42 + 9 + 9 = 60 and 55 + 11 + 12 = 78.
    // The slider gets 0.7 of it, rounded: 0.7 * 66 = 46.2 gives 46 and 0.7 * 78 = 54.6 gives 55.
    for (const auto row : { Row { 60, 42, 9, 9 }, Row { 66, 46, 9, 11 }, Row { 70, 49, 10, 11 },
                            Row { 78, 55, 11, 12 }, Row { 80, 56, 11, 13 } })
    {
        // One knob is resized again and again, so a layout that depended on the previous size
        // would show.
        knob.setSize (58, row.height);

        EXPECT_EQ (sliderOf (knob).getBounds(), juce::Rectangle<int> (0, 0, 58, row.slider)) << row.height;
        EXPECT_EQ (captionOf (knob).getBounds(), juce::Rectangle<int> (0, row.slider, 58, row.caption)) << row.height;
        EXPECT_EQ (childOfType<juce::Label> (knob, 1).getBounds(),
                   juce::Rectangle<int> (0, row.slider + row.caption, 58, row.value))
            << row.height;
    }
}

TEST (ParameterControlsLayout, ToggleCentresItsSwitchBesideTheCaption)
{
    ProcessorFixture fixture;

    ParameterToggle stageSwitch (fixture.processor.apvts, "gateEnabled", "", false);
    stageSwitch.setSize (31, 20);
    EXPECT_EQ (childOfType<juce::ToggleButton> (stageSwitch).getBounds(), juce::Rectangle<int> (0, 1, 31, 17));
    // An empty caption leaves the label without any area, and the switch has the full width.
    EXPECT_EQ (childOfType<juce::Label> (stageSwitch).getBounds(), juce::Rectangle<int>());

    ParameterToggle sync (fixture.processor.apvts, "gateSync", "Sync", false);
    sync.setSize (63, 22);
    EXPECT_EQ (childOfType<juce::Label> (sync).getBounds(), juce::Rectangle<int> (0, 0, 29, 22));
    // The caption leaves 63 - 29 = 34 pixels, and the switch is centred in them at 29 + (34 - 31)
    // / 2, cut to 30.
    EXPECT_EQ (childOfType<juce::ToggleButton> (sync).getBounds(), juce::Rectangle<int> (30, 2, 31, 17));

    // Narrower than the switch: the caption vanishes and the switch hangs over both edges.
    sync.setSize (20, 22);
    EXPECT_EQ (childOfType<juce::Label> (sync).getWidth(), 0);
    // (20 - 31) / 2 = -5.5 is cut to -5, so the switch hangs over by 5 pixels on the left and 6 on
    // the right.
    EXPECT_EQ (childOfType<juce::ToggleButton> (sync).getBounds(), juce::Rectangle<int> (-5, 2, 31, 17));
}

TEST (ParameterControlsLayout, ComboFillsItsBoundsWithoutCaptionAndSitsAboveOne)
{
    ProcessorFixture fixture;

    ParameterCombo bare (fixture.processor.apvts, "gateDivision", "");
    bare.setBounds (96, 149, 72, 25);
    EXPECT_EQ (childOfType<juce::ComboBox> (bare).getBounds(), juce::Rectangle<int> (0, 0, 72, 25));
    EXPECT_EQ (bare.getNumChildComponents(), 1) << "an empty caption is never added";

    ParameterCombo captioned (fixture.processor.apvts, "delayDivision", "Division");
    captioned.setSize (80, 70);
    // With a caption the box no longer fills the control: it is 72 wide and centred, (80 - 72) / 2
    // = 4.
    EXPECT_EQ (childOfType<juce::ComboBox> (captioned).getBounds(), juce::Rectangle<int> (4, 14, 72, 25));
    EXPECT_EQ (childOfType<juce::Label> (captioned).getBounds(), juce::Rectangle<int> (0, 54, 80, 11));
}

TEST (ParameterControls, CaptionsAreUpperCasedInTheirColours)
{
    ProcessorFixture fixture;
    auto& apvts = fixture.processor.apvts;

    ParameterKnob knob (apvts, "gateAutoPanAmount", "Pan Amount", false);
    ParameterToggle toggle (apvts, "delayPingPong", "Ping-Pong", false);
    ParameterCombo combo (apvts, "delayDivision", "Division");

    EXPECT_EQ (captionOf (knob).getText(), "PAN AMOUNT");
    EXPECT_EQ (childOfType<juce::Label> (toggle).getText(), "PING-PONG");
    EXPECT_EQ (childOfType<juce::ToggleButton> (toggle).getTitle(), "Ping-Pong") << "read out as passed";
    EXPECT_EQ (childOfType<juce::Label> (combo).getText(), "DIVISION");

    for (auto* caption : { &captionOf (knob), &childOfType<juce::Label> (toggle), &childOfType<juce::Label> (combo) })
    {
        EXPECT_EQ (caption->findColour (juce::Label::textColourId), palette::muted);
        EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 8.5f);
        EXPECT_FALSE (caption->isEditable());
    }

    auto& valueLabel = childOfType<juce::Label> (knob, 1);
    EXPECT_EQ (valueLabel.findColour (juce::Label::textColourId), juce::Colour (0xebe9ecf3));
    EXPECT_FLOAT_EQ (valueLabel.getFont().getHeight(), 10.0f);
}

TEST (ParameterControls, ComboListsTheChoicesWithIdsFromOne)
{
    ProcessorFixture fixture;
    ParameterCombo combo (fixture.processor.apvts, "gateDivision", "");
    auto& box = childOfType<juce::ComboBox> (combo);

    const auto names = getTempoDivisionChoices();
    ASSERT_EQ (box.getNumItems(), 18);

    for (int i = 0; i < 18; ++i)
    {
        // IDs start at 1 because a JUCE combo box uses 0 for no selection, so the parameter's
        // index is the ID minus 1.
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), names[i]);
    }

    EXPECT_EQ (box.getItemText (0), "1/1");
    EXPECT_EQ (box.getSelectedId(), 13) << "the default division, index 12";

    // A parameter that is not a choice gives an empty list instead of a failure.
    ParameterCombo notAChoice (fixture.processor.apvts, "delayMix", "");
    EXPECT_EQ (childOfType<juce::ComboBox> (notAChoice).getNumItems(), 0);
}

TEST (ParameterControlsBinding, UserGesturesChangeTheParameters)
{
    ProcessorFixture fixture;
    auto& apvts = fixture.processor.apvts;

    ParameterKnob knob (apvts, "delayMix", "Mix", false);
    knob.setSize (58, 78);
    auto& slider = sliderOf (knob);

    GestureCounter gestures;
    apvts.getParameter ("delayMix")->addListener (&gestures);

    // 170 pixels cover the whole range: 34 pixels up is a fifth of it.
    const MouseGesture drag { slider, slider.getLocalBounds().getCentre().toFloat() };
    // The press opens the gesture and the drag changes the value inside it. From the default of
    // 35, 34 / 170 * 100 = 20 is added, which gives the 55 expected below.
    drag.press();
    drag.dragTo (drag.downPosition.translated (0.0f, -34.0f));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 0) << "the gesture lasts while the mouse is down";
    drag.release (drag.downPosition.translated (0.0f, -34.0f), true);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_NEAR (fixture.get ("delayMix"), 55.0f, 1.0e-3f);
    EXPECT_EQ (valueTextOf (knob), "55 %");
    // Removed while both still exist: gestures is destroyed before the fixture that owns the
    // parameter. The later drag is no longer counted.
    apvts.getParameter ("delayMix")->removeListener (&gestures);

    // Dragging right raises the value too.
    drag.press();
    // 17 pixels are a tenth of the range, so the 55 left by the first drag becomes 65.
    drag.dragTo (drag.downPosition.translated (17.0f, 0.0f));
    drag.release (drag.downPosition.translated (17.0f, 0.0f), true);
    EXPECT_NEAR (fixture.get ("delayMix"), 65.0f, 1.0e-3f);

    ParameterToggle toggle (apvts, "gateSync", "Sync", false);
    toggle.setSize (63, 22);
    auto& button = childOfType<juce::ToggleButton> (toggle);
    // The clicks below expect off first and then on, which holds only if the switch starts out on.
    ASSERT_TRUE (button.getToggleState());

    const MouseGesture click { button, button.getLocalBounds().getCentre().toFloat() };
    click.click();
    EXPECT_EQ (fixture.get ("gateSync"), 0.0f);
    EXPECT_FALSE (button.getToggleState());
    click.click();
    EXPECT_EQ (fixture.get ("gateSync"), 1.0f);

    // The popup menu hands its choice to the list as a selected item ID.
    ParameterCombo combo (apvts, "delayDivision", "");
    // ID 5 is choice index 4. The synchronous notification has the parameter updated before the
    // next line reads it.
    childOfType<juce::ComboBox> (combo).setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (fixture.get ("delayDivision"), 4.0f);
    EXPECT_EQ (apvts.getParameter ("delayDivision")->getCurrentValueAsText(), "1/2.");
}

TEST (ParameterControlsBinding, DoubleClickAndAltClickReturnToTheDefault)
{
    ProcessorFixture fixture;

    struct Case
    {
        const char* id;
        float moved, defaultValue;
    };

    // Each moved value differs from its default, so a click that does nothing fails the check.
    for (const auto c : { Case { "delayTimeMs", 1200.0f, 350.0f }, Case { "outputGain", -12.0f, 0.0f },
                          Case { "gateRateHz", 11.0f, 4.0f }, Case { "reverbMix", 90.0f, 40.0f } })
    {
        ParameterKnob knob (fixture.processor.apvts, c.id, "Caption", false);
        knob.setSize (58, 78);
        auto& slider = sliderOf (knob);
        const auto centre = slider.getLocalBounds().getCentre().toFloat();

        fixture.set (c.id, c.moved);
        MouseGesture { slider, centre }.doubleClick();
        EXPECT_NEAR (fixture.get (c.id), c.defaultValue, 1.0e-3f) << c.id << " double-click";

        // Moved away again, because the double-click has already restored the default.
        fixture.set (c.id, c.moved);
        MouseGesture { slider, centre, juce::ModifierKeys::altModifier }.click();
        EXPECT_NEAR (fixture.get (c.id), c.defaultValue, 1.0e-3f) << c.id << " alt-click";
    }
}

TEST (ParameterControlsBinding, ControlsFollowARestoredState)
{
    ProcessorFixture fixture;
    auto& apvts = fixture.processor.apvts;

    fixture.set ("delayTimeMs", 1234.5f);
    fixture.set ("delayPingPong", 1.0f);
    fixture.set ("gateDivision", 3.0f);
    juce::MemoryBlock saved;
    fixture.processor.getStateInformation (saved);

    // Changed after saving, so the controls start out different from the saved state and must
    // react to the restore.
    fixture.set ("delayTimeMs", 350.0f);
    fixture.set ("delayPingPong", 0.0f);
    fixture.set ("gateDivision", 12.0f);

    ParameterKnob knob (apvts, "delayTimeMs", "Time", false);
    ParameterToggle toggle (apvts, "delayPingPong", "Ping-Pong", false);
    ParameterCombo combo (apvts, "gateDivision", "");
    ASSERT_EQ (valueTextOf (knob), "350 ms");

    // The controls already exist, so the restored values have to travel to live widgets. They are
    // read right after this call, with no wait in between.
    fixture.processor.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_NEAR (sliderOf (knob).getValue(), 1234.5, 1.0e-3);
    EXPECT_EQ (valueTextOf (knob), "1234.5 ms");
    EXPECT_TRUE (childOfType<juce::ToggleButton> (toggle).getToggleState());
    EXPECT_EQ (childOfType<juce::ComboBox> (combo).getSelectedId(), 4);
}

TEST (ParameterControlsBinding, AKnobWithoutParameterIsShownButChangesNothing)
{
    ProcessorFixture fixture;
    // Taken before the controls are built, so a change made by their construction would be caught
    // too.
    const auto before = fixture.snapshot();

    ParameterKnob knob (fixture.processor.apvts, "noSuchParameter", "Ghost", false);
    knob.setSize (58, 78);
    auto& slider = sliderOf (knob);
    // Without a parameter there is no unit, and the text has the one decimal of a unitless value.
    EXPECT_EQ (valueTextOf (knob), "0.0");
    EXPECT_FALSE (slider.isDoubleClickReturnEnabled());

    const MouseGesture drag { slider, slider.getLocalBounds().getCentre().toFloat() };
    drag.press();
    drag.dragTo (drag.downPosition.translated (0.0f, -85.0f));
    drag.release (drag.downPosition.translated (0.0f, -85.0f), true);
    // There is no default to return to, so the double-click leaves the slider where the drag put
    // it, as the check for a value above 0 confirms.
    drag.doubleClick();

    EXPECT_GT (slider.getValue(), 0.0) << "the control still reacts";
    EXPECT_EQ (fixture.snapshot(), before);

    ParameterToggle toggle (fixture.processor.apvts, "noSuchParameter", "Ghost", false);
    toggle.setSize (63, 22);
    MouseGesture { childOfType<juce::ToggleButton> (toggle), { 45.0f, 10.0f } }.click();
    EXPECT_EQ (fixture.snapshot(), before);
}
} // namespace velunor::test

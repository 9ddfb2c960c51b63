/*
 * Builds the plug-in's editor on a fresh processor for each test and checks it in two ways:
 * through its component tree and parameters, and through the pixels of a rendered snapshot. One
 * table of expected controls drives most tests; its row number doubles as an offset into the
 * editor's child list, so the table and the stacking order have to change together. A test calls
 * open() before it reaches for a control or a picture, because both go through the editor the
 * fixture holds. Changes are followed from control to parameter by comparing parameter snapshots,
 * and from parameter to control by reading the component or the picture. The picture tests also
 * load the bare background artwork and compare it with the snapshot at the same coordinates, which
 * works while one image pixel equals one editor pixel.
 */
#include "BinaryData.h"
#include "core/ParameterLayout.h"
#include "support/PixelChecks.h"
#include "support/ProcessorFixture.h"
#include "support/TemporaryHome.h"
#include "support/UiTestSupport.h"
#include "ui/ComponentProperties.h"
#include "ui/Fonts.h"
#include "ui/LifecycleDisplay.h"
#include "ui/Palette.h"
#include "ui/PresetBar.h"
#include "ui/SignalChainTrainView.h"
#include "ui/VelunorAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <set>

// The whole editor, built headless from the processor as a host would get it: its structure,
// what its controls change, and its picture, judged on the pixels a user would look at. The two
// pictures are kept as test artefacts (editor-default.png, editor-busy.png).
namespace velunor::test
{
namespace
{
// Selects which wrapper component a table row must be (ParameterKnob, ParameterToggle or
// ParameterCombo), and so which captions and child widgets the tests look for inside it.
enum class Kind
{
    knob,
    toggle,
    combo
};

// One row of the table below. Adding a control to the editor means adding a row at the matching
// position, since a row is paired with its component by index and not by identifier.
struct ExpectedControl
{
    Kind kind;
    // The parameter the control must change, compared with the processor's own parameter IDs.
    const char* id;
    // Written in mixed case: the label on screen must show it in upper case, while a toggle
    // button's title must keep it as written. An empty caption on a knob or toggle means an empty
    // label; a combo must have no label at all.
    const char* caption;
    // Relative to the editor, as getBounds() reports for a direct child.
    juce::Rectangle<int> bounds;
};

// The controls in the order the editor stacks them, with their captions and places.
const ExpectedControl controlTable[] = {
    { Kind::toggle, "gateEnabled", "", { 257, 103, 31, 20 } },
    { Kind::toggle, "gateSync", "Sync", { 29, 150, 63, 22 } },
    { Kind::toggle, "gateAutoPan", "Auto-Pan", { 29, 367, 91, 22 } },
    { Kind::toggle, "gateSineShape", "Sine", { 29, 229, 67, 22 } },
    { Kind::toggle, "gateGatedEnabled", "Gated", { 29, 276, 67, 22 } },
    { Kind::combo, "gateDivision", "", { 96, 149, 72, 25 } },
    { Kind::knob, "gateRateHz", "Rate", { 171, 143, 54, 70 } },
    { Kind::knob, "gateDepth", "Depth", { 234, 143, 54, 70 } },
    { Kind::knob, "gateSmooth", "Smooth", { 126, 266, 58, 70 } },
    { Kind::knob, "gatePulseWidth", "Width", { 205, 266, 58, 70 } },
    { Kind::knob, "gateAutoPanAmount", "Pan Amount", { 131, 350, 64, 66 } },
    { Kind::toggle, "delayEnabled", "", { 257, 434, 31, 20 } },
    { Kind::toggle, "delaySync", "Sync", { 29, 464, 63, 22 } },
    { Kind::toggle, "delayPingPong", "Ping-Pong", { 99, 464, 91, 22 } },
    { Kind::toggle, "delayTapeMode", "Tape", { 197, 464, 69, 22 } },
    { Kind::combo, "delayDivision", "", { 29, 493, 72, 25 } },
    { Kind::knob, "delayTimeMs", "Time", { 26, 524, 58, 78 } },
    { Kind::knob, "delayFeedback", "Feedback", { 93, 524, 58, 78 } },
    { Kind::knob, "delayMix", "Mix", { 160, 524, 58, 78 } },
    { Kind::knob, "delayTapeWowFlutter", "Wow/Flutter", { 227, 524, 58, 78 } },
    { Kind::knob, "delayTapeSaturation", "Saturation", { 26, 612, 58, 78 } },
    { Kind::knob, "delayLowCutHz", "Low Cut", { 93, 612, 58, 78 } },
    { Kind::knob, "delayHighCutHz", "High Cut", { 160, 612, 58, 78 } },
    { Kind::toggle, "reverbEnabled", "", { 1165, 103, 31, 20 } },
    { Kind::knob, "reverbSize", "Size", { 939, 151, 66, 78 } },
    { Kind::knob, "reverbDecay", "Decay", { 1018, 151, 66, 78 } },
    { Kind::knob, "reverbDamping", "Damping", { 1097, 151, 66, 78 } },
    { Kind::knob, "reverbPreDelayMs", "Pre-Delay", { 939, 247, 66, 78 } },
    { Kind::knob, "reverbModulation", "Modulation", { 1018, 247, 66, 78 } },
    { Kind::knob, "reverbMix", "Mix", { 1097, 247, 66, 78 } },
    { Kind::toggle, "shimmerEnabled", "", { 1165, 434, 31, 20 } },
    { Kind::knob, "shimmerAirAmount", "Air", { 932, 540, 58, 60 } },
    { Kind::knob, "shimmerAmount", "Amount", { 932, 466, 58, 60 } },
    { Kind::knob, "shimmerCharacter", "Character", { 1000, 466, 58, 60 } },
    { Kind::knob, "shimmerSpace", "Space", { 1068, 466, 58, 60 } },
    { Kind::knob, "shimmerMix", "Mix", { 1136, 466, 58, 60 } },
    { Kind::knob, "inputGain", "Input", { 449, 648, 64, 80 } },
    { Kind::knob, "masterMix", "Mix", { 578, 648, 64, 80 } },
    { Kind::knob, "outputGain", "Output", { 707, 648, 64, 80 } },
};

// Table row 0 is child 4 of the editor, and the last of the 39 rows is child 42. A new child
// placed ahead of the controls shifts every row, so this number must grow with it.
constexpr int firstControlIndex = 4; // after the display, the preset bar, the chain view and BYPASS

// The shimmer stage's controls and the master mix glow violet; everything else is cyan.
bool shouldBeViolet (const juce::String& id) { return id.startsWith ("shimmer") || id == "masterMix"; }

// Colour expected of a knob tick beyond the current value. It is the third candidate in the tick
// check, so classify() reports it as index 2.
const juce::Colour unlitTick { 0xff343943 };
// Colour expected of a toggle's thumb while it is off, whichever accent the toggle has when on.
const juce::Colour thumbOff { 0xff555d68 };

// Shared set-up for all the tests here. The editor does not exist until a test calls open(), so a
// test can prepare parameters, presets and stage order first and then see what a newly built
// editor makes of them.
class EditorTest : public ::testing::Test
{
protected:
    VelunorAudioProcessorEditor& open()
    {
        // The new editor is created before reset() destroys the one held so far. Opening twice
        // without a reset in between therefore has two editors alive on one processor for a
        // moment.
        editor.reset (fixture.processor.createEditor());
        auto* ours = dynamic_cast<VelunorAudioProcessorEditor*> (editor.get());

        // Throwing ends the test with this message, where returning a reference through a null
        // pointer would be undefined. The editor stays owned by the member, so it is still
        // destroyed with the fixture.
        if (ours == nullptr)
            throw std::runtime_error ("createEditor made some other editor");

        return *ours;
    }

    // Needs an open editor and a row inside the table: getChildComponent() returns null for an
    // index out of range, and that would be dereferenced here.
    juce::Component& control (int row) { return *editor->getChildComponent (firstControlIndex + row); }

    // Applies a change to one control as a user's gesture would, and returns the identifiers of
    // the parameters whose values changed.
    std::set<juce::String> parametersChangedBy (std::function<void()> gesture)
    {
        // Both snapshots list the values in the processor's parameter order, so position i in them
        // is also the index of the parameter to name. The comparison is exact, so even a tiny side
        // effect on another parameter is reported.
        const auto before = fixture.snapshot();
        gesture();
        const auto after = fixture.snapshot();

        std::set<juce::String> changed;
        const auto& parameters = fixture.processor.getParameters();

        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i])
                changed.insert (dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i])->paramID);

        return changed;
    }

    juce::Image snapshot (const juce::String& artefactName)
    {
        // Scale 1.0 keeps image coordinates equal to editor coordinates, which the pixel checks
        // rely on.
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Written before the caller judges the image, so the artefact is there to look at even
        // when the checks fail.
        writeArtefact (image, artefactName);
        return image;
    }

    TemporaryHome home; // first, so the processor's presets live in it from the start
    ProcessorFixture fixture;
    // Declared last and therefore destroyed first: the editor goes while the processor it belongs
    // to is still alive, and the temporary home goes after both.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (EditorTest, IsOneFixedOpaqueWindowOfTheFullSize)
{
    EXPECT_TRUE (fixture.processor.hasEditor());
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 1220);
    EXPECT_EQ (e.getHeight(), 790);
    EXPECT_TRUE (e.isOpaque());
    EXPECT_FALSE (e.isResizable()) << "a host may not resize it";

    for (auto* child : e.getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr) << "no resize corner";

    // Every child is where the artwork expects it, whatever asks for a layout again.
    e.resized();
    EXPECT_EQ (e.getWidth(), 1220);
    EXPECT_EQ (control (0).getBounds(), controlTable[0].bounds);
}

TEST_F (EditorTest, StacksDisplayPresetsChainViewBypassThenTheControlsAtTheirPlaces)
{
    auto& e = open();
    // Stops here on a wrong count, 4 + 39 = 43, because the loop below dereferences one child per
    // row and would run past the end if some were missing.
    ASSERT_EQ (e.getNumChildComponents(), firstControlIndex + (int) std::size (controlTable));

    auto* display = dynamic_cast<LifecycleDisplay*> (e.getChildComponent (0));
    auto* presetBar = dynamic_cast<PresetBar*> (e.getChildComponent (1));
    auto* chainView = dynamic_cast<SignalChainTrainView*> (e.getChildComponent (2));
    auto* bypass = dynamic_cast<juce::TextButton*> (e.getChildComponent (3));
    ASSERT_NE (display, nullptr);
    ASSERT_NE (presetBar, nullptr);
    ASSERT_NE (chainView, nullptr);
    ASSERT_NE (bypass, nullptr);

    EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (309, 89, 602, 539));
    EXPECT_EQ (presetBar->getBounds(), juce::Rectangle<int> (650, 24, 297, 30));
    EXPECT_EQ (chainView->getBounds(), juce::Rectangle<int> (378, 582, 464, 35));
    EXPECT_EQ (bypass->getBounds(), juce::Rectangle<int> (1092, 24, 78, 30));
    EXPECT_EQ (bypass->getButtonText(), "BYPASS");
    // Worked through: the display spans x 309 to 911 and y 89 to 628, the chain view x 378 to 842
    // and y 582 to 617. Being the later child, the chain view is painted in front; the other way
    // round it would be covered.
    EXPECT_TRUE (display->getBounds().contains (chainView->getBounds())) << "the chain view lies over the display";

    int knobs = 0, toggles = 0, combos = 0;

    for (int row = 0; row < (int) std::size (controlTable); ++row)
    {
        const auto& expected = controlTable[row];
        auto& c = control (row);
        EXPECT_TRUE (c.isVisible()) << expected.id;
        EXPECT_EQ (c.getBounds(), expected.bounds) << expected.id;
        const auto caption = juce::String (expected.caption).toUpperCase();

        switch (expected.kind)
        {
            case Kind::knob:
                ASSERT_NE (dynamic_cast<ParameterKnob*> (&c), nullptr) << expected.id;
                // Label 0 of a knob is its caption; label 1 holds the value text, which the
                // text-fitting test measures.
                EXPECT_EQ (childOfType<juce::Label> (c, 0).getText(), caption) << expected.id;
                ++knobs;
                break;
            case Kind::toggle:
                ASSERT_NE (dynamic_cast<ParameterToggle*> (&c), nullptr) << expected.id;
                EXPECT_EQ (childOfType<juce::Label> (c).getText(), caption) << expected.id;
                EXPECT_EQ (childOfType<juce::ToggleButton> (c).getTitle(), expected.caption) << expected.id;
                ++toggles;
                break;
            case Kind::combo:
                ASSERT_NE (dynamic_cast<ParameterCombo*> (&c), nullptr) << expected.id;
                // childOfType() throws when it finds no match, so the expected exception is how
                // the absence of a caption is asserted.
                EXPECT_THROW (childOfType<juce::Label> (c), std::runtime_error) << expected.id << ": no caption";
                ++combos;
                break;
        }
    }

    // These totals guard the table itself: 26 + 11 + 2 = 39 rows. If a control and its row
    // vanished together, the loop above would still pass, but one of these would not.
    EXPECT_EQ (knobs, 26);
    EXPECT_EQ (toggles, 11);
    EXPECT_EQ (combos, 2);
}

TEST_F (EditorTest, EachControlChangesItsOwnParameterAndWithBypassTheyCoverAllForty)
{
    open();
    // Starts with bypass because its button has no row in the table; the rows then have to supply
    // the other 39 identifiers.
    std::set<juce::String> bound { paramIds::bypass };

    for (int row = 0; row < (int) std::size (controlTable); ++row)
    {
        const juce::String id = controlTable[row].id;
        auto& c = control (row);

        const auto changed = parametersChangedBy ([&]
        {
            if (auto* knob = dynamic_cast<ParameterKnob*> (&c))
            {
                auto& slider = childOfType<juce::Slider> (*knob);
                // Jumps to the far side of the range so that the value really moves, whatever the
                // default. A knob at 0.5 goes to 0.8 and one at 0.7 goes to 0.2, so the step is at
                // least 0.3 of the slider's length.
                const auto proportion = slider.valueToProportionOfLength (slider.getValue());
                // The synchronous notification delivers the change before the gesture returns, so
                // the second snapshot already contains it.
                slider.setValue (slider.proportionOfLengthToValue (proportion > 0.5 ? 0.2 : 0.8), juce::sendNotificationSync);
            }
            else if (auto* toggle = dynamic_cast<ParameterToggle*> (&c))
            {
                auto& button = childOfType<juce::ToggleButton> (*toggle);
                button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
            }
            else
            {
                auto& box = childOfType<juce::ComboBox> (c);
                // Picks id 9 if 5 is already selected, since selecting the current entry again
                // would change nothing and leave the set of changed parameters empty.
                box.setSelectedId (box.getSelectedId() == 5 ? 9 : 5, juce::sendNotificationSync);
            }
        });

        // Switching one space stage on switches the other off; nothing else may follow.
        auto own = changed;
        // Only the partner's identifier is forgiven. If switching the shimmer on also turned the
        // reverb off, the set {shimmerEnabled, reverbEnabled} shrinks to {shimmerEnabled}; if the
        // partner did not move, erase() has no effect.
        if (id == paramIds::reverbEnabled)
            own.erase (paramIds::shimmerEnabled);
        if (id == paramIds::shimmerEnabled)
            own.erase (paramIds::reverbEnabled);

        // Fails in both directions: on an empty set, when the control is not connected, and on
        // extra members, when it disturbs another parameter.
        EXPECT_EQ (own, std::set<juce::String> { id }) << id;
        bound.insert (id);
    }

    std::set<juce::String> all;

    for (auto* p : fixture.processor.getParameters())
        all.insert (dynamic_cast<juce::RangedAudioParameter*> (p)->paramID);

    EXPECT_EQ (all.size(), 40u);
    // Equality of the sets finds a parameter that no control reaches as well as a control whose
    // parameter the processor does not have.
    EXPECT_EQ (bound, all);
}

TEST_F (EditorTest, OnlyTheShimmerControlsAndTheMasterMixAreViolet)
{
    open();
    int violet = 0;

    for (int row = 0; row < (int) std::size (controlTable); ++row)
    {
        const juce::String id = controlTable[row].id;
        auto& c = control (row);
        juce::Component* accented = nullptr;

        if (dynamic_cast<ParameterKnob*> (&c) != nullptr)
            accented = &childOfType<juce::Slider> (c);
        else if (dynamic_cast<ParameterToggle*> (&c) != nullptr)
            accented = &childOfType<juce::ToggleButton> (c);
        else
            continue;

        // A property that was never set reads as a void value, which converts to false, so a
        // control without the mark counts as cyan.
        const auto isViolet = (bool) accented->getProperties()[violetAccent];
        EXPECT_EQ (isViolet, shouldBeViolet (id)) << id;
        violet += isViolet ? 1 : 0;
    }

    // Six shimmer controls, the toggle and five knobs, plus the master mix.
    EXPECT_EQ (violet, 7);
}

TEST_F (EditorTest, BypassButtonSwitchesBypassAndShowsTheHostsSwitching)
{
    auto& bypass = childOfType<juce::TextButton> (open());
    auto* parameter = fixture.processor.apvts.getParameter (paramIds::bypass);

    EXPECT_TRUE ((bool) bypass.getProperties()[chromeButton]) << "drawn on the image plate";
    EXPECT_FALSE (bypass.getToggleState());

    // Clicks the centre of the button with a mouse gesture instead of setting its state, so the
    // button's own click handling is tested too. Two clicks bring bypass back to off for the host
    // part below.
    const MouseGesture click { bypass, bypass.getLocalBounds().getCentre().toFloat() };
    click.click();
    EXPECT_EQ (fixture.get (paramIds::bypass), 1.0f);
    EXPECT_TRUE (bypass.getToggleState());

    click.click();
    EXPECT_EQ (fixture.get (paramIds::bypass), 0.0f);
    EXPECT_FALSE (bypass.getToggleState());

    // The reverse direction, from parameter to button. The button is read directly after the call,
    // so its state must already have followed when setValueNotifyingHost() returns.
    parameter->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (bypass.getToggleState()) << "the host switched bypass on";
    parameter->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (bypass.getToggleState()) << "the host switched bypass off";
}

// Gives the processor settings that differ from the saved preset, then opens and closes the editor
// repeatedly. An editor that wrote its own defaults back, reloaded the preset or saved something
// on opening or closing would show up in one of the four comparisons at the end.
TEST_F (EditorTest, OpeningAndClosingFiftyTimesLeavesTheSettingsAsTheyWere)
{
    // Checked before savePreset(), so the test stops before it saves anything if the temporary
    // home is not in use.
    ASSERT_TRUE (home.isInUse());
    fixture.set (paramIds::delayEnabled, 1.0f);
    fixture.set (paramIds::delayDivision, 7.0f);
    fixture.set (paramIds::shimmerEnabled, 1.0f);
    fixture.set (paramIds::shimmerAmount, 64.0f);
    ASSERT_TRUE (fixture.processor.getPresetManager().savePreset ("Evening"));
    fixture.set (paramIds::gateRateHz, 7.25f); // edited after saving: the state is not the preset's
    fixture.processor.setStageOrder ({ 2, 0, 1 });

    const auto parameters = fixture.snapshot();
    const auto order = fixture.processor.getStageOrder();
    const auto presetFolder = home.folder.getChildFile ("Library/Audio/Presets/Qorv Sonics/Velunor");
    const auto presetFiles = presetFolder.findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (presetFiles.size(), 1);

    for (int i = 0; i < 50; ++i)
    {
        open();

        // Five of the fifty editors (i = 0, 10, 20, 30 and 40) are also painted, so that drawing
        // is covered as well as construction and destruction without rendering every round.
        if (i % 10 == 0)
            editor->createComponentSnapshot (editor->getLocalBounds());

        // Closes this editor before the next open(), so that each round is a full open and close
        // with no overlap.
        editor.reset();
    }

    EXPECT_EQ (fixture.snapshot(), parameters);
    EXPECT_EQ (fixture.processor.getStageOrder(), order);
    EXPECT_EQ (fixture.processor.getPresetManager().getCurrentPresetName(), "Evening");
    // Compares the lists of paths, so a file added, removed or renamed by the editor would be
    // noticed.
    EXPECT_EQ (presetFolder.findChildFiles (juce::File::findFiles, true), presetFiles);
}

TEST_F (EditorTest, EveryTextFitsWithoutBeingShortened)
{
    auto& e = open();

    // A label draws its text inside its border; a text that is wider gets squeezed or cut.
    auto expectFits = [] (juce::Label& label, const juce::String& what)
    {
        if (label.getText().isEmpty())
            return;

        const auto room = label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
        EXPECT_LE (label.getFont().getStringWidthFloat (label.getText()), (float) room)
            << what << ": \"" << label.getText() << "\"";
    };

    for (int row = 0; row < (int) std::size (controlTable); ++row)
    {
        const juce::String id = controlTable[row].id;
        auto& c = control (row);

        if (auto* knob = dynamic_cast<ParameterKnob*> (&c))
        {
            expectFits (childOfType<juce::Label> (*knob, 0), id);
            auto& slider = childOfType<juce::Slider> (*knob);

            // The value text at both ends of the range and in between.
            for (auto proportion : { 0.0, 0.37, 0.5, 0.93, 1.0 })
            {
                slider.setValue (slider.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
                expectFits (childOfType<juce::Label> (*knob, 1), id);
            }
        }
        else if (auto* toggle = dynamic_cast<ParameterToggle*> (&c))
        {
            expectFits (childOfType<juce::Label> (*toggle), id);
        }
        else
        {
            // Every division name, in the font and room the look-and-feel gives the box's text.
            auto& box = childOfType<juce::ComboBox> (c);
            // For the gate's combo, 72 by 25 pixels, this gives a 10.75 pixel font and 72 - 20 -
            // 10 = 42 pixels of room. These figures repeat what the look-and-feel uses, so a
            // change there has to be made here too.
            const auto font = getBarlowCondensedMediumFont (0.43f * (float) box.getHeight());
            const auto room = box.getWidth() - 20 - 2 * 5; // minus the chevron and the label border

            for (int i = 0; i < box.getNumItems(); ++i)
                EXPECT_LE (font.getStringWidthFloat (box.getItemText (i)), (float) room) << id << " " << box.getItemText (i);
        }
    }

    // The editor's own texts, in the boxes it paints them into.
    struct Painted
    {
        juce::Font font;
        juce::String text;
        float width;
    };

    const Painted painted[] = {
        { getBarlowCondensedMediumFont (12.0f), "Q O R V   S O N I C S", 230.0f },
        { getRajdhaniMediumFont (10.0f), "v0.1.59", 76.0f },
        { getOxaniumBoldFont (13.0f), "RHYTHM MODULATOR", 205.0f },
        { getOxaniumBoldFont (11.0f), "MASTER", 82.0f },
        { getRajdhaniMediumFont (7.5f), "CLOCK", 58.0f },
        { getRajdhaniMediumFont (10.0f), "RM", 25.0f },
    };

    for (const auto& p : painted)
        EXPECT_LE (p.font.getStringWidthFloat (p.text), p.width) << p.text;

    juce::ignoreUnused (e);
}

//==============================================================================
// The picture

struct PaintedText
{
    const char* what;
    juce::Rectangle<int> area;
    juce::Colour colour;
};

// Texts the editor paints itself, each in its box and colour.
const PaintedText paintedTexts[] = {
    { "maker", { 48, 26, 230, 20 }, juce::Colour (0xffa8afbb) },
    { "version", { 960, 28, 76, 18 }, juce::Colour (0xff727b89) },
    { "RM badge", { 29, 102, 25, 20 }, palette::cyan },
    { "rhythm title", { 54, 102, 200, 20 }, juce::Colour (0xffc9ced8) },
    { "DL badge", { 29, 433, 25, 20 }, palette::cyan },
    { "delay title", { 54, 433, 200, 20 }, juce::Colour (0xffc9ced8) },
    { "RV badge", { 937, 102, 25, 20 }, palette::cyan },
    { "reverb title", { 962, 102, 200, 20 }, juce::Colour (0xffc9ced8) },
    { "SH badge", { 937, 433, 25, 20 }, palette::lightViolet },
    { "shimmer title", { 962, 433, 200, 20 }, juce::Colour (0xffc9ced8) },
    { "CLOCK", { 45, 130, 58, 15 }, juce::Colour (0xff626b78) },
    { "01", { 45, 205, 58, 15 }, juce::Colour (0xff626b78) },
    { "02", { 45, 252, 58, 15 }, juce::Colour (0xff626b78) },
    { "03", { 45, 336, 58, 15 }, juce::Colour (0xff626b78) },
    { "MASTER", { 329, 653, 82, 18 }, juce::Colour (0xff9aa2ae) },
};

// Pixels that show the colour drawn over what the background has there, at a coverage that small
// glyphs reach (the section labels' 7.5-pixel strokes cover about half a pixel at most).
int pixelsShowing (const juce::Image& image, const juce::Image& background, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto fit = fitOver (image.getPixelAt (x, y), colour, background.getPixelAt (x, y));
            // Both conditions are needed: the coverage threshold drops pixels with hardly any of
            // the text colour, and the residual limit drops pixels that a mix of that colour and
            // the background does not explain.
            count += fit.coverage > 0.3f && fit.residual < 0.05f ? 1 : 0;
        }

    return count;
}

// Adds the bare artwork to the fixture. Nearly every pixel check asks what was drawn over the
// background at that spot, so the artwork has to be the same image the editor paints.
class EditorPicture : public EditorTest
{
protected:
    EditorPicture()
        : background (juce::ImageFileFormat::loadFrom (BinaryData::background_png, BinaryData::background_pngSize))
    {
    }

    // What a user would notice first: the artwork in place, the texts in their colours, the
    // knobs lit up to their values, the switches in their state and accent.
    void expectWhatAUserSees (const juce::Image& image)
    {
        // A failing ASSERT returns from this function and not from the calling test, so callers
        // use it as their last step.
        ASSERT_TRUE (background.isValid());
        // Equal sizes are what allow the same x and y to be used in both images below.
        ASSERT_EQ (image.getBounds(), background.getBounds());

        // Where no child and no text lies, the artwork shows unchanged: the footer strip and the
        // free lower parts of the right-hand panels.
        for (auto area : { juce::Rectangle<int> (0, 738, 1220, 52), juce::Rectangle<int> (941, 340, 251, 66),
                           juce::Rectangle<int> (941, 616, 251, 104), juce::Rectangle<int> (780, 645, 125, 85) })
        {
            // The four areas have to stay clear of children. The reverb knobs end at y 325 and
            // their free area starts at 340; the Air knob ends at 600 and its area starts at 616;
            // the Output knob ends at x 771 and its area starts at 780. Moving a control into one
            // of them means choosing a new area.
            int changed = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    changed += distance (image.getPixelAt (x, y), background.getPixelAt (x, y)) > 0.01f ? 1 : 0;

            EXPECT_EQ (changed, 0) << "background artwork at " << area.toString();
        }

        // Eight matching pixels suffice, because thin glyphs at these sizes have few pixels that
        // are well covered.
        for (const auto& text : paintedTexts)
            EXPECT_GE (pixelsShowing (image, background, text.area, text.colour), 8) << text.what;

        // The violet badge is not cyan, and the cyan ones are not violet.
        EXPECT_EQ (pixelsShowing (image, background, { 937, 433, 25, 20 }, palette::cyan), 0);
        EXPECT_EQ (pixelsShowing (image, background, { 29, 102, 25, 20 }, palette::lightViolet), 0);

        // Counting only saturated, bright pixels keeps grey and dark artwork from passing as the
        // logo; more than 100 of the 1610 pixels in the box must qualify.
        const auto logoPixels = countPixels (image, { 564, 17, 46, 35 }, [] (juce::Colour p) { return p.getSaturation() > 0.4f && p.getBrightness() > 0.4f; });
        EXPECT_GT (logoPixels, 100) << "the logo";

        for (int row = 0; row < (int) std::size (controlTable); ++row)
        {
            const juce::String id = controlTable[row].id;
            auto& c = control (row);
            const auto accent = shouldBeViolet (id) ? palette::violet : palette::cyan;
            const auto otherAccent = shouldBeViolet (id) ? palette::cyan : palette::violet;

            if (dynamic_cast<ParameterKnob*> (&c) != nullptr)
            {
                auto& slider = childOfType<juce::Slider> (c);
                // The slider's bounds are relative to the knob component, so the component's
                // position is added to get editor, and thus image, coordinates.
                const KnobGeometry knob { slider.getBounds() + c.getPosition() };
                const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
                const auto sweep = 1.6f * juce::MathConstants<float>::pi;
                int expectedLit = 0, lit = 0, unlit = 0;

                for (int i = 0; i <= 20; ++i)
                {
                    // Tick i is lit when its angle does not exceed the value's angle; the 0.001
                    // absorbs float rounding when the two coincide. At proportion 0.5 ticks 0 to
                    // 10 are lit, 11 in all, leaving 10 unlit. At 0 the first tick is still lit.
                    expectedLit += (float) i / 20.0f * sweep <= proportion * sweep + 0.001f ? 1 : 0;
                    const auto point = knob.tickMiddle (i);
                    const auto under = background.getPixelAt ((int) point.x, (int) point.y);

                    // classify() returns the index of the matching candidate: 0 is the knob's
                    // accent, 1 the other accent and 2 the unlit grey. A tick in the wrong accent
                    // therefore ends in the default case and fails.
                    switch (classify (strongestNear (image, point, under), { accent, otherAccent, unlitTick }, under))
                    {
                        case 0: ++lit; break;
                        case 2: ++unlit; break;
                        default: ADD_FAILURE() << id << ": tick " << i << " is neither lit in its accent nor unlit";
                    }
                }

                EXPECT_EQ (lit, expectedLit) << id << " at " << slider.getValue();
                EXPECT_EQ (unlit, 21 - expectedLit) << id;
            }
            else if (dynamic_cast<ParameterToggle*> (&c) != nullptr)
            {
                auto& button = childOfType<juce::ToggleButton> (c);
                const auto pill = button.getBounds() + c.getPosition();
                const auto on = button.getToggleState();
                // The thumb is sampled where it must be for the button's state, 22 pixels in when
                // on and 8 when off. A pill drawn in the opposite state would show something other
                // than the thumb there.
                const auto thumb = image.getPixelAt (pill.getX() + (on ? 22 : 8), pill.getY() + 8);

                if (on)
                    EXPECT_EQ (classify (thumb, { accent, otherAccent }, palette::background), 0) << id << " is on";
                else
                    EXPECT_LT (distance (thumb, thumbOff), 0.02f) << id << " is off";
            }
        }
    }

    const juce::Image background;
};

TEST_F (EditorPicture, AtDefaultSettings)
{
    open();
    expectWhatAUserSees (snapshot ("editor-default"));
}

// The logo is drawn by the editor, the lit mark under it is part of the background: the two
// must still meet when either moves.
TEST_F (EditorPicture, LitMarkStandsCentredUnderTheLogo)
{
    open();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    const auto spanOf = [&image] (juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
    {
        // Half-open range of the columns with a matching pixel. The first hit has to replace the
        // empty range: a union with the initial 0..0 would stretch the span back to column 0.
        juce::Range<int> span;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    span = span.isEmpty() ? juce::Range<int> (x, x + 1) : span.getUnionWith (juce::Range<int> (x, x + 1));

        return span;
    };

    const auto logo = spanOf ({ 560, 17, 88, 35 }, [] (juce::Colour p) { return p.getBrightness() > 0.3f; });
    // One row of pixels through the mark is enough, since only its horizontal extent matters. The
    // area covers the same columns as the logo's.
    const auto mark = spanOf ({ 560, 59, 88, 1 }, [] (juce::Colour p) { return fitOver (p, palette::cyan, juce::Colour (0xff0a0d11)).coverage > 0.6f; });

    // Two empty spans would both have their centre at 0 and pass the comparison below, so a
    // minimum length is required first.
    ASSERT_GT (logo.getLength(), 30);
    ASSERT_GT (mark.getLength(), 15);
    EXPECT_LT (mark.getLength(), logo.getLength());
    // Both spans use half-open ends, so their midpoints compare directly: a mark at 580..600 and a
    // logo at 570..611 have centres 590 and 590.5, which is within the allowed pixel.
    EXPECT_NEAR ((float) (mark.getStart() + mark.getEnd()) / 2.0f, (float) (logo.getStart() + logo.getEnd()) / 2.0f, 1.0f)
        << "mark " << mark.getStart() << ".." << mark.getEnd() << ", logo " << logo.getStart() << ".." << logo.getEnd();
}

TEST_F (EditorPicture, WithEveryStageOnFullShimmerAndAUserPreset)
{
    ASSERT_TRUE (home.isInUse());

    for (const auto* id : { "gateEnabled", "gateSync", "gateAutoPan", "gateSineShape", "gateGatedEnabled", "delayEnabled",
                            "delaySync", "delayPingPong", "delayTapeMode", "shimmerEnabled" })
        fixture.set (id, 1.0f);

    // Every knob somewhere else, each between two ticks so the count of lit ticks is unambiguous.
    int k = 0;

    // The pattern 7k + 3 modulo 20 gives 3, 10, 17, 4 and so on, and the added half puts the knobs
    // at 0.175, 0.525, 0.875, 0.225. At 0.175 ticks 0 to 3 are lit. As 7 and 20 share no factor,
    // the first twenty knobs all get different positions.
    for (const auto& expected : controlTable)
        if (expected.kind == Kind::knob)
            if (auto* p = fixture.processor.apvts.getParameter (expected.id))
                p->setValueNotifyingHost (((float) ((7 * k++ + 3) % 20) + 0.5f) / 20.0f);

    // Comes after the loop because the loop also sets this knob and would overwrite the value.
    fixture.set (paramIds::shimmerAmount, 100.0f);
    fixture.set (paramIds::gateDivision, 10.0f);
    fixture.processor.setStageOrder ({ 2, 1, 0 });
    // Saved once all settings are final and before the editor opens, so the preset bar has to pick
    // up the name while the editor is being built.
    ASSERT_TRUE (fixture.processor.getPresetManager().savePreset ("Night Drive"));

    auto& e = open();
    EXPECT_EQ (childOfType<juce::ComboBox> (childOfType<PresetBar> (e)).getText(), "Night Drive");
    EXPECT_EQ (fixture.get (paramIds::reverbEnabled), 0.0f) << "the shimmer switched the reverb off";

    expectWhatAUserSees (snapshot ("editor-busy"));
}
} // namespace
} // namespace velunor::test

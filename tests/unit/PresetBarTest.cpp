/*
 * Drives a PresetBar against a real PresetManager and processor, with preset files on disk under a
 * temporary HOME. The tests reach into the bar for its buttons, combo box and dialog handlers, and
 * give dialog answers as plain result codes and text. They then compare the rows and selection in
 * the combo, the manager's current preset name, and the input gain, whose value tells which preset
 * was loaded last. Those three need not agree: a selection can be shown without being loaded.
 * Presets saved straight through the manager are written before the bar is built, so that its
 * first listing finds them.
 */
#include "ui/PresetBar.h"

#include "core/ParameterLayout.h"
#include "core/PresetManager.h"
#include "support/UiTestSupport.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velunor
{
namespace test
{
    // Forwards to the bar's own members and handlers. The widget references are to the live
    // objects, so a change made through them is a change to the bar itself.
    struct PresetBarTestAccess
    {
        static PresetBar::PresetComboBox& combo (PresetBar& b) { return b.presetCombo; }
        static juce::TextButton& prev (PresetBar& b) { return b.prevButton; }
        static juce::TextButton& next (PresetBar& b) { return b.nextButton; }
        static juce::TextButton& save (PresetBar& b) { return b.saveButton; }
        static bool hasDialog (const PresetBar& b) { return b.dialog != nullptr; }
        // Returned by value, so a test can keep the entry and check its file after the bar has
        // refreshed its list or been destroyed.
        static std::optional<PresetEntry> deletable (const PresetBar& b) { return b.getDeletableSelection(); }
        // Passes an answer straight to the handler. In these tests 1 is the confirming button and
        // 0 is Cancel, here and in answerDelete.
        static void answerSave (PresetBar& b, int result, const juce::String& text) { b.handleSaveDialogResult (result, text); }
        static void answerDelete (PresetBar& b, int result, const PresetEntry& e) { b.handleDeleteDialogResult (result, e); }

        // The callbacks the dialogs would be given, made while no dialog is shown (none can be
        // without a display); the caller owns them.
        static std::unique_ptr<juce::ModalComponentManager::Callback> saveCallback (PresetBar& b)
        {
            return std::unique_ptr<juce::ModalComponentManager::Callback> (b.makeSaveDialogCallback());
        }

        static std::unique_ptr<juce::ModalComponentManager::Callback> deleteCallback (PresetBar& b, const PresetEntry& e)
        {
            return std::unique_ptr<juce::ModalComponentManager::Callback> (b.makeDeleteDialogCallback (e));
        }
    };
} // namespace test

namespace
{
using Access = test::PresetBarTestAccess;

// Points HOME at a fresh folder for each test, so the user preset folder starts missing and no
// real presets are read or written; restores HOME and removes the folder afterwards.
struct PresetBarFixture : ::testing::Test
{
    juce::File home;
    juce::String previousHome;
    // Tells an unset HOME apart from an empty one. Both would leave previousHome empty, but
    // TearDown has to remove the variable in the first case and set it in the second.
    bool hadHome = false;
    // Held by pointer so that the processor is built only after SetUp has moved HOME; a plain
    // member would be constructed before SetUp runs.
    std::unique_ptr<test::ProcessorFixture> fixture;

    void SetUp() override
    {
        if (const char* value = std::getenv ("HOME"))
        {
            hadHome = true;
            // Copied at once, because the text getenv points to may not survive the setenv below.
            previousHome = juce::String::fromUTF8 (value);
        }

        // A unique name: test processes running side by side would otherwise pick the same folder.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velunor-preset-bar-home-" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Proves that JUCE follows HOME here before any preset is written. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home);

        fixture = std::make_unique<test::ProcessorFixture>();
    }

    void TearDown() override
    {
        // The processor goes while HOME still names the temporary folder, so nothing it does on
        // its way out can reach the real home.
        fixture.reset();

        if (hadHome)
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively();
    }

    PresetManager& manager() { return fixture->processor.getPresetManager(); }
    // Has to match the path the manager builds under HOME, or the file checks look in the wrong
    // place.
    juce::File presetFolder() const { return home.getChildFile ("Library/Audio/Presets/Qorv Sonics/Velunor"); }
    float inputGain() const { return fixture->get (paramIds::inputGain); }

    // Saves the current state with the input gain at a value that tells the preset apart.
    void saveUserPreset (const juce::String& name, float gainDb)
    {
        // The save also makes this the manager's current preset, and the gain stays at gainDb
        // afterwards. A failed ASSERT leaves only this helper, not the calling test.
        fixture->set (paramIds::inputGain, gainDb);
        ASSERT_TRUE (manager().savePreset (name));
    }

    // Section headings are not counted among a ComboBox's items, so they have to be collected from
    // the menu behind it. They come back in menu order.
    static juce::StringArray headings (PresetBar& bar)
    {
        juce::StringArray found;

        for (juce::PopupMenu::MenuItemIterator it (*Access::combo (bar).getRootMenu()); it.next();)
            if (it.getItem().isSectionHeader)
                found.add (it.getItem().text);

        return found;
    }

    // Indexes run over the selectable rows only, without headings. Duplicate names are kept, so
    // two presets called "Default" give two strings.
    static juce::StringArray items (PresetBar& bar)
    {
        juce::StringArray found;
        auto& combo = Access::combo (bar);

        for (int i = 0; i < combo.getNumItems(); ++i)
            found.add (combo.getItemText (i));

        return found;
    }
};
} // namespace

TEST_F (PresetBarFixture, FirstStartShowsTheFactoryPresetSelectedAndLoadsNothing)
{
    // The factory preset sets the gain to 0 dB, so a load on opening would turn this -6 into 0.
    fixture->set (paramIds::inputGain, -6.0f);
    PresetBar bar (manager());

    EXPECT_EQ (headings (bar), juce::StringArray ("FACTORY"));
    EXPECT_EQ (items (bar), juce::StringArray ("Default"));
    // Row ids start at 1, because a ComboBox uses id 0 for "nothing selected".
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 1);
    EXPECT_EQ (Access::combo (bar).getText(), "Default");
    EXPECT_FLOAT_EQ (inputGain(), -6.0f) << "opening the bar loads no preset";
    // The combo shows "Default" while the manager has no current preset: the row is selected for
    // display only.
    EXPECT_EQ (manager().getCurrentPresetName(), "");
    EXPECT_TRUE (presetFolder().isDirectory()) << "the first listing creates the user folder";

    EXPECT_EQ (Access::prev (bar).getButtonText(), "<");
    EXPECT_EQ (Access::next (bar).getButtonText(), ">");
    EXPECT_EQ (Access::save (bar).getButtonText(), "SAVE");
    EXPECT_FALSE (Access::prev (bar).getClickingTogglesState());

    // The combo takes what the fixed widths leave: 297 - 24 - 24 - 60 for the buttons, less three
    // gaps of 4, is 177. It starts at 24 + 4 = 28.
    bar.setSize (297, 30);
    EXPECT_EQ (Access::prev (bar).getBounds(), juce::Rectangle<int> (0, 0, 24, 30));
    EXPECT_EQ (Access::combo (bar).getBounds(), juce::Rectangle<int> (28, 0, 177, 30));
    EXPECT_EQ (Access::next (bar).getBounds(), juce::Rectangle<int> (209, 0, 24, 30));
    EXPECT_EQ (Access::save (bar).getBounds(), juce::Rectangle<int> (237, 0, 60, 30));
}

TEST_F (PresetBarFixture, ArrowsStepThroughTheListWithWrapAroundAndLoadEachEntry)
{
    saveUserPreset ("Alpha", -5.0f);
    saveUserPreset ("Beta", -10.0f);
    // A gain that belongs to no preset in the list, so that any load shows.
    fixture->set (paramIds::inputGain, 3.0f);

    PresetBar bar (manager());
    EXPECT_EQ (headings (bar), juce::StringArray ("FACTORY", "USER"));
    EXPECT_EQ (items (bar), juce::StringArray ("Default", "Alpha", "Beta"));
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 3) << "the current preset is shown";

    // Moves the selection to Alpha without loading it, while the manager still has Beta as
    // current. The next arrow must step from the row shown: from Alpha it reaches 3, from Beta it
    // would wrap to 1.
    Access::combo (bar).setSelectedId (2, juce::dontSendNotification);
    ASSERT_FLOAT_EQ (inputGain(), 3.0f);

    // Calls the handler directly, so its effect is there on the next line; triggerClick would only
    // post a message.
    Access::next (bar).onClick();
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 3);
    EXPECT_FLOAT_EQ (inputGain(), -10.0f);
    EXPECT_EQ (manager().getCurrentPresetName(), "Beta");

    // Forward from the last row, 3, wraps to 1 and loads the factory preset, which puts the gain
    // at 0.
    Access::next (bar).onClick();
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 1);
    EXPECT_FLOAT_EQ (inputGain(), 0.0f);
    EXPECT_EQ (manager().getCurrentPresetName(), "Default");

    Access::prev (bar).onClick();
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 3);
    EXPECT_FLOAT_EQ (inputGain(), -10.0f);

    // Nothing selected: ">" goes to the second entry, "<" to the last.
    Access::combo (bar).setSelectedId (0, juce::dontSendNotification);
    // Both results are those of a start from the first row: one step forward gives 2, one step
    // back wraps to 3.
    Access::next (bar).onClick();
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 2);
    EXPECT_FLOAT_EQ (inputGain(), -5.0f);
    // Cleared again because the step above selected row 2, from which "<" would go to row 1.
    Access::combo (bar).setSelectedId (0, juce::dontSendNotification);
    Access::prev (bar).onClick();
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 3);
}

// With one row, wrapping leads back to the same entry. Loading it again would throw away the
// user's edits, so the gain must stay at -7 and the manager's name empty.
TEST_F (PresetBarFixture, WithASingleEntryTheArrowsLoadNothing)
{
    PresetBar bar (manager());
    ASSERT_EQ (Access::combo (bar).getNumItems(), 1);
    fixture->set (paramIds::inputGain, -7.0f);

    Access::next (bar).onClick();
    Access::prev (bar).onClick();

    EXPECT_EQ (Access::combo (bar).getSelectedId(), 1);
    EXPECT_FLOAT_EQ (inputGain(), -7.0f);
    EXPECT_EQ (manager().getCurrentPresetName(), "");
}

TEST_F (PresetBarFixture, SaveDialogAnswersSaveOnlyAConfirmedNonEmptyName)
{
    PresetBar bar (manager());

    Access::answerSave (bar, 1, "");
    Access::answerSave (bar, 0, "Kept Back");
    // Constructing the bar has already created the folder, so this count is of an existing, empty
    // folder.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (items (bar), juce::StringArray ("Default"));

    // Only text of length zero counts as no name. Three spaces pass the bar's test; the manager
    // then trims them to nothing and falls back to "Untitled".
    Access::answerSave (bar, 1, "   ");
    EXPECT_TRUE (presetFolder().getChildFile ("Untitled.vlnpreset").existsAsFile());
    EXPECT_EQ (items (bar), juce::StringArray ("Default", "Untitled"));
    EXPECT_EQ (Access::combo (bar).getText(), "Untitled");

    // Untrimmed text goes to the manager, which cleans it and never replaces a file.
    Access::answerSave (bar, 1, " Untitled ");
    EXPECT_EQ (items (bar), juce::StringArray ("Default", "Untitled", "Untitled (2)"));
    EXPECT_EQ (Access::combo (bar).getText(), "Untitled (2)");
    EXPECT_FALSE (Access::hasDialog (bar));
}

// Both rows read "Default", so finding the new preset by name alone would stop at row 1. The
// combo's text cannot tell them apart, which is why the id and the entry's file are checked.
TEST_F (PresetBarFixture, AUserPresetNamedLikeTheFactoryPresetIsSelectedAfterItsSave)
{
    PresetBar bar (manager());
    Access::answerSave (bar, 1, "Default");

    EXPECT_EQ (items (bar), juce::StringArray ("Default", "Default"));
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 2);
    const auto selected = Access::deletable (bar);
    ASSERT_TRUE (selected.has_value()) << "the user entry, not the factory one, is selected";
    EXPECT_EQ (selected->file, presetFolder().getChildFile ("Default.vlnpreset"));
}

TEST_F (PresetBarFixture, ARightClickNeverOpensTheListAndOffersOnlyUserPresetsForDeletion)
{
    saveUserPreset ("Alpha", -5.0f);
    auto bar = std::make_unique<PresetBar> (manager());
    auto& combo = Access::combo (*bar);
    // The bar is never laid out here, so the combo needs a size of its own for the click at (20,
    // 15) to fall inside it.
    combo.setSize (177, 30);
    const test::MouseGesture rightClick { combo, { 20.0f, 15.0f }, juce::ModifierKeys::rightButtonModifier };

    // Factory preset selected: the bar's own right-click handling opens nothing.
    combo.setSelectedId (1, juce::dontSendNotification);
    EXPECT_FALSE (Access::deletable (*bar).has_value());
    rightClick.press();
    EXPECT_FALSE (Access::hasDialog (*bar));
    EXPECT_FALSE (combo.isPopupActive());

    // User preset selected: it is the one offered (showing the dialog itself needs a display).
    combo.setSelectedId (2, juce::dontSendNotification);
    const auto offered = Access::deletable (*bar);
    ASSERT_TRUE (offered.has_value());
    EXPECT_EQ (offered->name, "Alpha");
    EXPECT_FALSE (offered->isFactory);

    int rightClicks = 0;
    // Replaces the bar's handler, so the press is counted and no delete dialog is attempted for
    // the selected user preset.
    combo.onRightClick = [&] { ++rightClicks; };
    rightClick.press();
    EXPECT_EQ (rightClicks, 1);
    EXPECT_FALSE (combo.isPopupActive());

    // A left click opens the list (JUCE shows it from the message loop; the bar is gone before that).
    test::MouseGesture { combo, { 20.0f, 15.0f } }.press();
    EXPECT_EQ (rightClicks, 1);
    EXPECT_TRUE (combo.isPopupActive());
    bar.reset();
}

TEST_F (PresetBarFixture, DeletingTheCurrentPresetSelectsTheFirstEntryWithoutLoadingIt)
{
    saveUserPreset ("Alpha", -5.0f);
    saveUserPreset ("Beta", -10.0f);
    PresetBar bar (manager());
    ASSERT_EQ (Access::combo (bar).getText(), "Beta");
    // Neither saved preset nor the factory one has this gain, so a load during the refresh would
    // show.
    fixture->set (paramIds::inputGain, -2.0f);

    // Beta, as the current preset, is the selected row. The copy names the file for both answers,
    // whatever the combo shows later.
    const auto beta = *Access::deletable (bar);
    Access::answerDelete (bar, 0, beta);
    EXPECT_TRUE (beta.file.existsAsFile()) << "Cancel deletes nothing";
    EXPECT_EQ (items (bar), juce::StringArray ("Default", "Alpha", "Beta"));

    Access::answerDelete (bar, 1, beta);
    EXPECT_FALSE (beta.file.existsAsFile());
    EXPECT_EQ (items (bar), juce::StringArray ("Default", "Alpha"));
    // The manager still calls Beta current, but no row has that name any more, so the selection
    // falls back to row 1.
    EXPECT_EQ (Access::combo (bar).getSelectedId(), 1);
    EXPECT_FLOAT_EQ (inputGain(), -2.0f) << "the refresh loads nothing";
    EXPECT_EQ (manager().getCurrentPresetName(), "Beta");
}

TEST_F (PresetBarFixture, ADialogAnswerArrivingAfterTheBarIsGoneTouchesNothing)
{
    saveUserPreset ("Alpha", -5.0f);
    saveUserPreset ("Beta", -10.0f);
    auto bar = std::make_unique<PresetBar> (manager());

    // While the bar lives, the delete dialog's answer reaches it.
    Access::combo (*bar).setSelectedId (2, juce::dontSendNotification);
    const auto alpha = *Access::deletable (*bar);
    // modalStateFinished is the call JUCE makes when a modal component closes; 1 confirms the
    // deletion.
    Access::deleteCallback (*bar, alpha)->modalStateFinished (1);
    EXPECT_FALSE (alpha.file.existsAsFile());
    EXPECT_EQ (items (*bar), juce::StringArray ("Default", "Beta"));

    // The editor closes with a dialog open: the bar and its dialog go, JUCE answers afterwards.
    Access::combo (*bar).setSelectedId (2, juce::dontSendNotification);
    const auto beta = *Access::deletable (*bar);
    auto lateDelete = Access::deleteCallback (*bar, beta);
    // Both callbacks outlive the bar, so they must be able to notice that it has been destroyed
    // before they use it.
    auto lateSave = Access::saveCallback (*bar);
    bar.reset();

    lateDelete->modalStateFinished (1);
    lateSave->modalStateFinished (1);
    EXPECT_TRUE (beta.file.existsAsFile());
    // One file is left: Beta was not deleted and the late save added nothing.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}
} // namespace velunor

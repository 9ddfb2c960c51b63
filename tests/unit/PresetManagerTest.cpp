/*
 * Checks PresetManager against real files: how a typed name becomes a file name, what the list
 * holds, and which documents a load accepts. Each test works in a temporary home set through
 * environment variables, which are put back afterwards. Many entries are built by hand instead of
 * being taken from the list, so that stale, impossible or damaged presets can be offered too.
 * Refused loads are judged by comparing processor snapshots, stage order and the current name
 * before and after. The processor is constructed before HOME moves, so the tests depend on the
 * manager finding its folder when used, not when built.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velunor
{
using test::ProcessorFixture;

namespace
{
    // Keeps "unset" (nullopt) apart from "set but empty" (an empty string). The text is copied
    // because later changes to the environment may invalidate getenv's pointer.
    std::optional<std::string> readEnvironment (const char* name)
    {
        if (const auto* value = std::getenv (name))
            return std::string (value);

        return std::nullopt;
    }

    // No value removes the variable. On Windows an empty string does that as well, so unset and
    // empty end up the same there.
    void writeEnvironment (const char* name, const std::optional<std::string>& value)
    {
       #if JUCE_WINDOWS
        _putenv_s (name, value ? value->c_str() : "");
       #else
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
       #endif
    }
} // namespace

// A processor whose user preset folder lies in a fresh home folder of its own: HOME points at a
// new temporary folder for the test's length, so nothing touches the real user's presets.
class PresetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
       #if JUCE_WINDOWS
        // Returns from SetUp while home is still an empty File, which is how TearDown knows there
        // is nothing to undo.
        GTEST_SKIP() << "the Windows home folder is the user profile, which HOME does not move";
       #endif

        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("velunor-presets-" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory().wasOk());

        // Both variables are read before either is written, so TearDown gets the values from
        // outside the test.
        savedHome = readEnvironment ("HOME");
        savedConfigHome = readEnvironment ("XDG_CONFIG_HOME");
        writeEnvironment ("HOME", home.getFullPathName().toStdString());
        // With this unset, per-user configuration defaults to .config under HOME, where the
        // fallback test expects it.
        writeEnvironment ("XDG_CONFIG_HOME", std::nullopt);
        // Stops the test before it writes anything if JUCE does not take the home folder from
        // HOME.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home);
    }

    void TearDown() override
    {
        // After a skip no values were saved. Going on would remove HOME from the environment
        // instead of restoring it.
        if (home == juce::File())
            return;

        writeEnvironment ("HOME", savedHome);
        writeEnvironment ("XDG_CONFIG_HOME", savedConfigHome);
        home.deleteRecursively();
    }

    // The manager's first choice of folder, which has to match the path it builds. It does not
    // exist until the first listing or save.
    juce::File folder() const { return home.getChildFile ("Library/Audio/Presets/Qorv Sonics/Velunor"); }
    // Built from the path text: getChildFile would take a name starting with "~" as a home folder.
    juce::File presetFile (const juce::String& name) const
    {
        return juce::File (folder().getFullPathName() + "/" + name + ".vlnpreset");
    }

    PresetManager& presets() { return f.processor.getPresetManager(); }

    // Describes a user preset without asking the manager, so the file need not exist or be valid.
    PresetEntry userEntry (const juce::String& name) const { return { name, false, presetFile (name) }; }

    // Every file anywhere under the temporary home, relative to it.
    juce::StringArray filesUnderHome() const
    {
        juce::StringArray names;

        // Searches the whole home, not just the preset folder, so that a name which climbs out
        // through ".." or a slash is noticed.
        for (const auto& file : home.findChildFiles (juce::File::findFiles, true))
            names.add (file.getRelativePathFrom (home));

        // Folder searches promise no order; sorting makes the result comparable.
        names.sort (false);
        return names;
    }

    // Built before SetUp runs, and so before HOME points at the temporary folder.
    ProcessorFixture f;
    juce::File home;

private:
    std::optional<std::string> savedHome, savedConfigHome;
};

TEST_F (PresetFolder, SavedNamesAreSanitisedAndStayInTheFolder)
{
    // The rows fit these steps: trim, drop leading dots, trim again, replace separators and
    // reserved characters with "_", and use "Untitled" if nothing is left. " . . " becomes ". .",
    // then " .", then "."; the dots are not stripped a second time. "../../escape" loses its first
    // two dots and becomes "_.._escape". Trailing dots, inner tabs and "~" stay.
    const struct
    {
        const char* typed;
        const char* saved;
    } cases[] = {
        { "Warm Pad", "Warm Pad" },
        { "  \t Warm Pad \n", "Warm Pad" },
        { "", "Untitled" },
        { "   ", "Untitled" },
        { "....", "Untitled" },
        { " . . ", "." },
        { "..hidden", "hidden" },
        { ". Lead", "Lead" },
        { "Tail.", "Tail." },
        { "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j" },
        { "../../escape", "_.._escape" },
        { "/etc/passwd", "_etc_passwd" },
        { "~root", "~root" },
        { "~", "~" },
        { "Mixed CASE and\ttab", "Mixed CASE and\ttab" },
    };

    // A name wrongly used as a relative path would end up here.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed: ") + c.typed);
        // Every row needs an empty folder, or the second "Warm Pad" would be saved as "Warm Pad
        // (2)".
        folder().deleteRecursively();

        ASSERT_TRUE (presets().savePreset (juce::String::fromUTF8 (c.typed)));
        EXPECT_EQ (presets().getCurrentPresetName(), juce::String::fromUTF8 (c.saved));

        const auto expected = presetFile (juce::String::fromUTF8 (c.saved));
        EXPECT_TRUE (expected.existsAsFile()) << expected.getFullPathName();
        // Comparing the whole list also catches stray files, such as a temporary one left behind
        // by the save.
        EXPECT_EQ (filesUnderHome(), juce::StringArray (expected.getRelativePathFrom (home)));
        // The "./" prefix makes getChildFile treat names starting with "~" as plain children
        // instead of home folders.
        EXPECT_FALSE (workingFolder.getChildFile ("./" + juce::String::fromUTF8 (c.saved) + ".vlnpreset").exists());
    }
}

TEST_F (PresetFolder, SavesNeverReplaceAFileAndTakeTheFirstFreeNumber)
{
    // The first save takes the bare name and the numbers start at 2; there is no "Mix (1)".
    for (auto expected : { "Mix", "Mix (2)", "Mix (3)" })
    {
        ASSERT_TRUE (presets().savePreset ("Mix"));
        EXPECT_EQ (presets().getCurrentPresetName(), expected);
        EXPECT_TRUE (presetFile (expected).existsAsFile());
    }

    // A gap is filled before the numbers go on.
    ASSERT_TRUE (presetFile ("Mix (2)").deleteFile());
    // The name is trimmed before the collision test, so " Mix " competes with "Mix" and takes the
    // free 2. The next save finds the bare name, 2 and 3 in use and gets 4.
    ASSERT_TRUE (presets().savePreset (" Mix "));
    EXPECT_EQ (presets().getCurrentPresetName(), "Mix (2)");
    ASSERT_TRUE (presets().savePreset ("Mix"));
    EXPECT_EQ (presets().getCurrentPresetName(), "Mix (4)");

    // Factory presets take no part in the collision test.
    ASSERT_TRUE (presets().savePreset ("Default"));
    EXPECT_EQ (presets().getCurrentPresetName(), "Default");
    EXPECT_TRUE (presetFile ("Default").existsAsFile());

    // Mix, Mix (2), Mix (3), Mix (4) and Default.
    EXPECT_EQ (filesUnderHome().size(), 5);
}

TEST_F (PresetFolder, AFolderInTheWayFailsTheSave)
{
    // Gives the manager a known current name, so the failed save can be seen to leave it alone.
    ASSERT_TRUE (presets().loadPreset ({ "Default", true, {} }));
    ASSERT_TRUE (presetFile ("Mix").createDirectory().wasOk());

    // A folder does not count as a taken name: the save fails instead of moving on to "Mix (2)",
    // as the empty file list below confirms.
    EXPECT_FALSE (presets().savePreset ("Mix"));
    EXPECT_EQ (presets().getCurrentPresetName(), "Default");
    EXPECT_TRUE (presetFile ("Mix").isDirectory());
    EXPECT_TRUE (filesUnderHome().isEmpty());
}

TEST_F (PresetFolder, SavedPresetIsTheStateDocumentWithCrLfLines)
{
    f.set ("delayMix", 61.0f);
    ASSERT_TRUE (presets().savePreset ("Doc"));

    const auto text = presetFile ("Doc").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n")) << text;
    EXPECT_TRUE (text.contains ("  <PARAM id=\"delayMix\" value=\"61.0\"/>\r\n")) << text;
    EXPECT_TRUE (text.endsWith ("</PARAMETERS>\r\n"));
    // Once each CR LF pair is removed, a line feed still present would be one written without its
    // CR.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (PresetFolder, ListingShowsPresetFilesDirectlyInTheFolderSortedWithoutCase)
{
    // Nothing may list or save before this line, since either would create the folder.
    EXPECT_FALSE (folder().exists());
    const auto initial = presets().getAllPresets();
    EXPECT_TRUE (folder().isDirectory()); // the first listing creates the folder

    ASSERT_EQ (initial.size(), 1);
    EXPECT_EQ (initial[0].name, "Default");
    EXPECT_TRUE (initial[0].isFactory);
    EXPECT_EQ (initial[0].file, juce::File());

    // Only the first two qualify: c.txt and the .bak file have other extensions, and e lies in a
    // subfolder. With the folder f.vlnpreset left out as well, the list is Default, A and b, three
    // entries.
    for (auto name : { "b.vlnpreset", "A.vlnpreset", "c.txt", "d.vlnpreset.bak", "sub/e.vlnpreset" })
    {
        // create() also makes missing parent folders, which "sub/e.vlnpreset" needs before its
        // text can be written.
        ASSERT_TRUE (folder().getChildFile (name).create().wasOk());
        ASSERT_TRUE (folder().getChildFile (name).replaceWithText ("<PARAMETERS/>"));
    }

    ASSERT_TRUE (folder().getChildFile ("f.vlnpreset").createDirectory().wasOk());

    const auto listed = presets().getAllPresets();
    ASSERT_EQ (listed.size(), 3);
    EXPECT_EQ (listed[0].name, "Default");
    EXPECT_TRUE (listed[0].isFactory);

    const struct
    {
        const char* name;
        const char* file;
    } users[] = { { "A", "A.vlnpreset" }, { "b", "b.vlnpreset" } };

    for (int i = 0; i < 2; ++i)
    {
        // The factory preset leads the list, so user i is at i + 1.
        EXPECT_EQ (listed[i + 1].name, users[i].name);
        EXPECT_FALSE (listed[i + 1].isFactory);
        EXPECT_EQ (listed[i + 1].file, folder().getChildFile (users[i].file));
    }
}

// When the home-folder candidate can be neither found nor created, presets go to the
// application-data folder instead.
TEST_F (PresetFolder, FallsBackToTheApplicationDataFolder)
{
    // With a plain file called "Library", no folder can be made beneath it, and the manager's
    // first choice fails.
    ASSERT_TRUE (home.getChildFile ("Library").replaceWithText ("a file where a folder would go"));

    ASSERT_TRUE (presets().savePreset ("Elsewhere"));

    const auto fallback = home.getChildFile (".config/Application Support/Qorv Sonics/Velunor/Presets");
    EXPECT_TRUE (fallback.getChildFile ("Elsewhere.vlnpreset").existsAsFile());

    // Listing has to settle on the same fallback as saving, or the preset just written would not
    // appear.
    const auto listed = presets().getAllPresets();
    ASSERT_EQ (listed.size(), 2);
    EXPECT_EQ (listed[1].name, "Elsewhere");
    EXPECT_EQ (listed[1].file, fallback.getChildFile ("Elsewhere.vlnpreset"));
}

TEST_F (PresetFolder, UserPresetBringsBackItsValuesAndStageOrder)
{
    f.set ("delayTimeMs", 1234.5f);
    f.set ("reverbEnabled", 1.0f);
    f.processor.setStageOrder ({ 2, 0, 1 });
    const auto saved = f.snapshot();
    ASSERT_TRUE (presets().savePreset ("Order"));

    // Loading the factory preset in between makes sure the saved values and order are really gone
    // before they are brought back.
    ASSERT_TRUE (presets().loadPreset ({ "Default", true, {} }));
    EXPECT_EQ (f.processor.getStageOrder(), defaultStageOrder);
    EXPECT_NE (f.snapshot(), saved);

    // A third order, not the saved one, so the load has to set the order itself to pass.
    f.processor.setStageOrder ({ 1, 2, 0 });
    ASSERT_TRUE (presets().loadPreset (userEntry ("Order")));
    EXPECT_EQ (f.snapshot(), saved);
    EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 2, 0, 1 }));
    EXPECT_EQ (presets().getCurrentPresetName(), "Order");
}

// A preset file is only read, never trusted: another root or a damaged document changes
// nothing, and a lower-case root loads without changing the state's own type.
TEST_F (PresetFolder, LoadingTrustsNothingInTheFile)
{
    // A load that succeeds must read "RGD" as the order 2, 0, 1. In the last row &#82; is R and
    // &#x47; is G, so the references spell the same "RGD". The refused references lie just outside
    // the valid characters: 0x110000 is one past the highest code point, 0x10FFFF, and 55296 is
    // 0xD800, the first surrogate. A document type is refused even when it declares no entity.
    const struct
    {
        const char* label;
        const char* text;
        bool loads;
    } cases[] = {
        { "lower-case root", "<parameters stageOrder=\"RGD\"><PARAM id=\"delayMix\" value=\"77.0\"/></parameters>", true },
        { "other root", "<PRESET stageOrder=\"RGD\"><PARAM id=\"delayMix\" value=\"77.0\"/></PRESET>", false },
        { "root inside another", "<WRAP><PARAMETERS><PARAM id=\"delayMix\" value=\"77.0\"/></PARAMETERS></WRAP>", false },
        { "cut short", "<?xml version=\"1.0\"?>\r\n<PARAMETERS stageOrder=\"RGD\">\r\n  <PARAM id=\"delayMix\" val", false },
        { "unclosed", "<PARAMETERS stageOrder=\"RGD\"><PARAM id=\"delayMix\" value=\"77.0\"/>", false },
        { "not XML", "delayMix = 77", false },
        { "entity naming itself", "<!DOCTYPE PARAMETERS [<!ENTITY a \"x&a;\">]><PARAMETERS stageOrder=\"&a;\"/>", false },
        { "declared document type", "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS><PARAMETERS stageOrder=\"RGD\"/>", false },
        { "empty", "", false },
        // JUCE's parser loops for ever on a processing instruction inside an element followed by
        // text, and reads past the end of a text that ends in a hex character reference.
        { "instruction inside the root", "<?xml version=\"1.0\"?><PARAMETERS><?x?>t</PARAMETERS>", false },
        { "ends in a character reference", "<PARAMETERS stageOrder=\"RGD\"><PARAM id=\"delayMix\" value=\"77.0\"/>&#x", false },
        { "character beyond Unicode", "<PARAMETERS stageOrder=\"&#x110000;\"><PARAM id=\"delayMix\" value=\"77.0\"/></PARAMETERS>", false },
        { "surrogate character", "<PARAMETERS stageOrder=\"&#55296;\"><PARAM id=\"delayMix\" value=\"77.0\"/></PARAMETERS>", false },
        { "sound references", "<parameters stageOrder=\"&#82;&#x47;D\"><PARAM id=\"delayMix\" value=\"77.0\"/></parameters>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Resets the current name for each row, since a row that loads leaves it at "Case".
        ASSERT_TRUE (presets().loadPreset ({ "Default", true, {} }));
        // The delay mix and stage order set here differ from the 77 and 2, 0, 1 in the files, so
        // even a partly applied document would show.
        f.set ("delayMix", 12.0f);
        f.processor.setStageOrder ({ 1, 0, 2 });
        const auto before = f.snapshot();

        // create() makes the preset folder too if it is not there yet; no listing or save has done
        // so in this test.
        ASSERT_TRUE (presetFile ("Case").create().wasOk());
        ASSERT_TRUE (presetFile ("Case").replaceWithText (c.text));
        EXPECT_EQ (presets().loadPreset (userEntry ("Case")), c.loads);

        if (c.loads)
        {
            EXPECT_FLOAT_EQ (f.get ("delayMix"), 77.0f);
            EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 2, 0, 1 }));
            EXPECT_EQ (f.processor.apvts.copyState().getType().toString(), "PARAMETERS");
            EXPECT_EQ (presets().getCurrentPresetName(), "Case");
        }
        else
        {
            EXPECT_EQ (f.snapshot(), before);
            EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 1, 0, 2 }));
            EXPECT_EQ (presets().getCurrentPresetName(), "Default");
        }
    }
}

// JUCE reads a file's bytes as UTF-8 when they have its shape, overlong forms and surrogates
// included, and a copy of a string holding one writes past the end of its buffer.
TEST_F (PresetFolder, BytesThatAreNotUtf8InItsShortestFormAreRefused)
{
    // C0 80 is an overlong form of character zero, and ED A0 80 encodes the surrogate D800. The
    // literals are split before "DR" because a hex escape takes in every hex digit that follows,
    // so the D would otherwise become part of \x80.
    for (const std::string bytes : { "<PARAMETERS stageOrder=\"G\xc0\x80" "DR\"/>", "<PARAMETERS stageOrder=\"G\xed\xa0\x80" "DR\"/>" })
    {
        f.processor.setStageOrder ({ 1, 0, 2 });
        ASSERT_TRUE (presetFile ("Bytes").create().wasOk());
        // Written as raw bytes, so the malformed text never passes through a juce::String on its
        // way to the file.
        ASSERT_TRUE (presetFile ("Bytes").replaceWithData (bytes.data(), bytes.size()));
        EXPECT_FALSE (presets().loadPreset (userEntry ("Bytes")));
        EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 1, 0, 2 }));
    }
}

TEST_F (PresetFolder, ValuesThatAreNotNumbersKeepTheirParameters)
{
    f.set ("delayMix", 12.0f);
    f.set ("reverbMix", 13.0f);
    ASSERT_TRUE (presetFile ("Odd").create().wasOk());
    ASSERT_TRUE (presetFile ("Odd").replaceWithText ("<PARAMETERS><PARAM id=\"delayMix\" value=\"nan\"/>"
                                                     "<PARAM id=\"reverbMix\" value=\"inf\"/>"
                                                     "<PARAM id=\"delayFeedback\" value=\"50.0\"/></PARAMETERS>"));

    // The load as a whole succeeds. Unusable values are passed over one by one: the mixes stay at
    // 12 and 13, while the feedback in the same file still becomes 50.
    ASSERT_TRUE (presets().loadPreset (userEntry ("Odd")));
    EXPECT_FLOAT_EQ (f.get ("delayMix"), 12.0f);
    EXPECT_FLOAT_EQ (f.get ("reverbMix"), 13.0f);
    EXPECT_FLOAT_EQ (f.get ("delayFeedback"), 50.0f);
}

TEST_F (PresetFolder, StaleEntriesAndFactoryNamesThatDoNotExistFail)
{
    ASSERT_TRUE (presets().savePreset ("Gone"));
    // Index 0 is the factory preset, so the only user preset is at 1. The entry is taken before
    // its file is deleted, which makes it stale.
    const auto entry = presets().getAllPresets()[1];
    ASSERT_EQ (entry.name, "Gone");
    ASSERT_TRUE (entry.file.deleteFile());

    f.set ("delayMix", 12.0f);
    const auto before = f.snapshot();

    const PresetEntry failing[] = {
        entry,                              // deleted behind the manager's back
        { "Gone", false, {} },              // no file at all
        { "Folder", false, folder() },      // a folder, not a file
        { "Missing", true, {} },            // no such factory preset
        { "Default.vlnpreset", true, {} },  // a file name, not a preset name
    };

    for (const auto& e : failing)
    {
        SCOPED_TRACE (e.name);
        EXPECT_FALSE (presets().loadPreset (e));
        EXPECT_EQ (f.snapshot(), before);
        // The current name stays "Gone" although that file no longer exists; a failed load does
        // not clear it.
        EXPECT_EQ (presets().getCurrentPresetName(), "Gone");
    }

    // Factory names match without regard to case.
    EXPECT_TRUE (presets().loadPreset ({ "DEFAULT", true, {} }));
    // The manager keeps the name as the caller spelled it, not as the list shows it.
    EXPECT_EQ (presets().getCurrentPresetName(), "DEFAULT");
}

TEST_F (PresetFolder, DeletingTheCurrentPresetKeepsItsName)
{
    ASSERT_TRUE (presets().savePreset ("Keep"));
    const auto entry = presets().getAllPresets()[1];
    ASSERT_EQ (entry.name, "Keep");

    EXPECT_TRUE (presets().deletePreset (entry));
    EXPECT_FALSE (presetFile ("Keep").exists());
    // Deleting removes only the file. The processor still holds that preset's settings, and the
    // name stays with them.
    EXPECT_EQ (presets().getCurrentPresetName(), "Keep");
    EXPECT_EQ (presets().getAllPresets().size(), 1);

    // The same entry again: its file is already gone, so there is nothing to delete and the call
    // reports failure.
    EXPECT_FALSE (presets().deletePreset (entry));
    EXPECT_FALSE (presets().deletePreset ({ "Default", true, {} }));
    // An entry whose file is the preset folder itself must be refused, since deleting it would
    // take every user preset along.
    EXPECT_FALSE (presets().deletePreset ({ "Folder", false, folder() }));
    EXPECT_TRUE (folder().isDirectory());
}
} // namespace velunor

/*
 * Checks the font makers against one table that pairs each with its typeface getter and expected
 * names. One test walks the table to show that repeated calls hand out the same typeface object, a
 * second crosses it with a list of heights, and the last calls makeFont directly with no typeface.
 */
#include "ui/Fonts.h"

#include <gtest/gtest.h>

namespace velunor
{
namespace
{
    struct FontMaker
    {
        juce::Font (*make) (float);
        juce::Typeface::Ptr (*typeface)();
        const char* family;
        const char* style;
    };

    // Both table-driven tests loop over these rows, so a maker added here gets the sharing and
    // height checks without further code.
    const FontMaker makers[] = {
        { getOxaniumBoldFont, getOxaniumBoldTypeface, "Oxanium", "Bold" },
        { getBarlowCondensedLightFont, getBarlowCondensedLightTypeface, "Barlow Condensed", "Light" },
        { getBarlowCondensedMediumFont, getBarlowCondensedMediumTypeface, "Barlow Condensed", "Medium" },
        { getRajdhaniMediumFont, getRajdhaniMediumTypeface, "Rajdhani", "Medium" },
    };
} // namespace

TEST (Fonts, EachMakerSharesOneTypefaceOfItsFamilyAndStyle)
{
    for (const auto& maker : makers)
    {
        SCOPED_TRACE (juce::String (maker.family) + " " + maker.style);

        const auto typeface = maker.typeface();
        // A null typeface ends the whole test here, since the lines below dereference it; later
        // makers then go unchecked.
        ASSERT_NE (typeface, nullptr);
        // Compares pointers, so a second call that built an equal but separate typeface would
        // fail.
        EXPECT_EQ (maker.typeface(), typeface);

       #if JUCE_WINDOWS
        // JUCE's Windows typeface made from font data is named by the font's full name (family
        // and style in one) and has no style of its own.
        const auto name = juce::String (maker.family) + " " + maker.style;
        const juce::String style;
       #else
        const juce::String name (maker.family), style (maker.style);
       #endif
        EXPECT_EQ (typeface->getName(), name);
        EXPECT_EQ (typeface->getStyle(), style);

        // Every font holds one more reference to the same object: nothing is copied or recreated.
        const auto referencesBefore = typeface->getReferenceCount();
        // Both fonts must stay alive until the count is read again below, as each adds one
        // reference.
        const auto small = maker.make (13.0f);
        const auto large = maker.make (30.0f);
        EXPECT_EQ (small.getTypefacePtr(), typeface);
        EXPECT_EQ (large.getTypefacePtr(), typeface);
        EXPECT_EQ (typeface->getReferenceCount(), referencesBefore + 2);

        EXPECT_EQ (small.getTypefaceName(), name);
        EXPECT_EQ (small.getTypefaceStyle(), style);
        EXPECT_GT (small.getStringWidthFloat ("VELUNOR"), 0.0f);
    }
}

TEST (Fonts, HeightsAreKeptWithinJuceLimits)
{
    // Requests outside 0.1 to 10000 move to the nearer end: -5 gives 0.1 and 10000.5 gives 10000,
    // while 8.5 passes unchanged.
    const struct
    {
        float requested, expected;
    } heights[] = {
        { -5.0f, 0.1f }, { 0.0f, 0.1f }, { 0.1f, 0.1f }, { 7.0f, 7.0f }, { 8.5f, 8.5f },
        { 10000.0f, 10000.0f }, { 10000.5f, 10000.0f }, { 1.0e6f, 10000.0f },
    };

    for (const auto& maker : makers)
        for (const auto& h : heights)
        {
            SCOPED_TRACE (juce::String (maker.family) + " " + maker.style + " at " + juce::String (h.requested));
            const auto font = maker.make (h.requested);
            EXPECT_FLOAT_EQ (font.getHeight(), h.expected);
            EXPECT_EQ (font.getTypefacePtr(), maker.typeface());
        }
}

TEST (Fonts, MissingTypefaceStillGivesAFontOfTheHeight)
{
    const auto font = makeFont (nullptr, 12.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
}
} // namespace velunor

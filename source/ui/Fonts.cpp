/*
 * Turns font data embedded in the binary into typefaces and builds fonts of a requested height
 * from them. The typeface getters hold their result in function-local statics, and the named font
 * getters pass it to makeFont, so the fallback for an unusable typeface sits in one place.
 */
#include "ui/Fonts.h"

#include "BinaryData.h"

namespace velunor
{
namespace
{
    juce::Typeface::Ptr createTypeface (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
} // namespace

// Each static is initialised once, thread-safely, and releases its reference at exit.
juce::Typeface::Ptr getOxaniumBoldTypeface()
{
    // A null result would be stored as well, so a failed load is not tried again; makeFont copes
    // with it on each call.
    static const auto typeface = createTypeface (BinaryData::OxaniumBold_ttf, BinaryData::OxaniumBold_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getBarlowCondensedLightTypeface()
{
    static const auto typeface = createTypeface (BinaryData::BarlowCondensedLight_ttf, BinaryData::BarlowCondensedLight_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getBarlowCondensedMediumTypeface()
{
    static const auto typeface = createTypeface (BinaryData::BarlowCondensedMedium_ttf, BinaryData::BarlowCondensedMedium_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getRajdhaniMediumTypeface()
{
    static const auto typeface = createTypeface (BinaryData::RajdhaniMedium_ttf, BinaryData::RajdhaniMedium_ttfSize);
    return typeface;
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    // A typeface without a name is one whose font data the platform could not read.
    auto font = typeface != nullptr && typeface->getName().isNotEmpty() ? juce::Font (typeface) : juce::Font();
    // Set after the choice above, so the fallback font gets the requested height too.
    font.setHeight (height);
    return font;
}

juce::Font getOxaniumBoldFont (float height)
{
    return makeFont (getOxaniumBoldTypeface(), height);
}

juce::Font getBarlowCondensedLightFont (float height)
{
    return makeFont (getBarlowCondensedLightTypeface(), height);
}

juce::Font getBarlowCondensedMediumFont (float height)
{
    return makeFont (getBarlowCondensedMediumTypeface(), height);
}

juce::Font getRajdhaniMediumFont (float height)
{
    return makeFont (getRajdhaniMediumTypeface(), height);
}
} // namespace velunor

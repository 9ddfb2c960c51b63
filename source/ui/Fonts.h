#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velunor
{
// The four typefaces built into the plug-in, each created once per process on first use and
// shared by every font made from it. Fonts are always built from these typefaces, never by family
// name: JUCE on Linux does not register an embedded typeface under its name.
juce::Typeface::Ptr getOxaniumBoldTypeface();
juce::Typeface::Ptr getBarlowCondensedLightTypeface();
juce::Typeface::Ptr getBarlowCondensedMediumTypeface();
juce::Typeface::Ptr getRajdhaniMediumTypeface();

// A font on the typeface at the given height (JUCE keeps it within 0.1 .. 10000). Should the
// platform have failed to make the typeface, the default font at that height.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

// Titles.
juce::Font getOxaniumBoldFont (float height);
// Popup menus.
juce::Font getBarlowCondensedLightFont (float height);
// Captions and control texts.
juce::Font getBarlowCondensedMediumFont (float height);
// Figures and small labels.
juce::Font getRajdhaniMediumFont (float height);
} // namespace velunor

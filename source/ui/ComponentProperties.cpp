/*
 * Defines the shared keys under which components carry drawing flags.
 */
#include "ui/ComponentProperties.h"

namespace velunor
{
const juce::Identifier chromeButton { "chromeButton" };
const juce::Identifier violetAccent { "violetAccent" };
} // namespace velunor

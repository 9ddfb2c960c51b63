#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace velunor
{
enum class StageId : int
{
    gate = 0,  // "G": the rhythm modulator
    delay = 1, // "D": the tape delay
    space = 2  // "R": reverb and shimmer
};

// Stage indices in processing order. A valid order holds 0, 1 and 2 exactly once.
using StageOrder = std::array<int, 3>;

constexpr StageOrder defaultStageOrder { 0, 1, 2 };

// The property on the root of the parameter state that stores the order as three letters.
const juce::Identifier& stageOrderPropertyId();

// Anything but an exact permutation of the upper-case letters G, D and R reads as the default.
StageOrder parseStageOrder (const juce::String& text);

// 0 gives "G", 1 gives "D", anything else "R"; the entries are not validated.
juce::String stageOrderToText (const StageOrder& order);
} // namespace velunor

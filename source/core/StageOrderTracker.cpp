/*
 * Keeps the audio thread's copy of the stage order current: tree callbacks parse the stored text
 * again and publish the result as a single atomic value, which get unpacks.
 */
#include "core/StageOrderTracker.h"

namespace velunor
{
namespace
{
    // Two bits per stage, the first stage lowest: { 2, 0, 1 } gives 2 + 0 + 16 = 18.
    int pack (const StageOrder& order) noexcept
    {
        return order[0] | (order[1] << 2) | (order[2] << 4);
    }

    StageOrder unpack (int packed) noexcept
    {
        return { packed & 3, (packed >> 2) & 3, (packed >> 4) & 3 };
    }
} // namespace

StageOrderTracker::StageOrderTracker (juce::ValueTree& stateToWatch)
    : state (stateToWatch), packedOrder (pack (defaultStageOrder))
{
    refresh();
    state.addListener (this);
}

StageOrderTracker::~StageOrderTracker()
{
    state.removeListener (this);
}

StageOrder StageOrderTracker::get() const noexcept
{
    return unpack (packedOrder.load (std::memory_order_acquire));
}

void StageOrderTracker::refresh()
{
    const auto text = state.getProperty (stageOrderPropertyId(), "GDR").toString();
    packedOrder.store (pack (parseStageOrder (text)), std::memory_order_release);
}

void StageOrderTracker::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Listeners also hear about changes in child trees, so the tree is checked as well as the
    // property.
    if (property == stageOrderPropertyId() && tree == state)
        refresh();
}

void StageOrderTracker::valueTreeRedirected (juce::ValueTree&)
{
    refresh();
}
} // namespace velunor

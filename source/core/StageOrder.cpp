/*
 * Translates the stage order between an array of stage indices and the three-letter text kept in
 * the state, falling back to the whole default order at the first fault in a text: "GD" and "GGR"
 * both read as "GDR".
 */
#include "core/StageOrder.h"

namespace velunor
{
const juce::Identifier& stageOrderPropertyId()
{
    static const juce::Identifier id { "stageOrder" };
    return id;
}

StageOrder parseStageOrder (const juce::String& text)
{
    if (text.length() != 3)
        return defaultStageOrder;

    StageOrder order {};
    bool seen[3] = { false, false, false };

    for (int i = 0; i < 3; ++i)
    {
        int stage = -1;

        switch (text[i])
        {
            case 'G': stage = 0; break;
            case 'D': stage = 1; break;
            case 'R': stage = 2; break;
            default: return defaultStageOrder;
        }

        // Three valid letters without a repeat must be all three stages.
        if (seen[stage])
            return defaultStageOrder;

        seen[stage] = true;
        order[(size_t) i] = stage;
    }

    return order;
}

juce::String stageOrderToText (const StageOrder& order)
{
    juce::String text;

    for (auto stage : order)
        text << (stage == 0 ? "G" : stage == 1 ? "D" : "R");

    return text;
}
} // namespace velunor

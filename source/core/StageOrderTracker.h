#pragma once

#include "core/StageOrder.h"

#include <atomic>

namespace velunor
{
// Mirrors the stageOrder property of a state tree in one atomic word, so that the audio thread
// always reads a complete, valid order without touching the tree or waiting on the threads that
// rewrite it (the editor, preset loads, state restores). Every way the tree changes reaches it:
// a property write on the root and the whole tree being replaced.
class StageOrderTracker : private juce::ValueTree::Listener
{
public:
    explicit StageOrderTracker (juce::ValueTree& stateToWatch);
    ~StageOrderTracker() override;

    StageOrder get() const noexcept;

private:
    void refresh();
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    juce::ValueTree& state;
    std::atomic<int> packedOrder;

    static_assert (std::atomic<int>::is_always_lock_free);
};
} // namespace velunor

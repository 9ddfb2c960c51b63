#pragma once

// JUCE's own step of its message loop (what runDispatchLoopUntil runs, which this build leaves
// out with modal loops): dispatches one pending message, or returns false when there is none.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velunor::test
{
// Delivers every message waiting for the message thread (this thread, in the tests): async
// updates, timer callbacks that are due.
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace velunor::test

#pragma once

#include <juce_core/juce_core.h>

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

// Delivers messages until done() holds, or for at most ten seconds; returns done(). One pass over
// what is waiting is not enough for a message another thread has just posted: under Wine it
// reaches this thread's queue a little later.
template <typename Done>
bool dispatchMessagesUntil (Done done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! done())
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (1);
        }
    }

    return true;
}
} // namespace velunor::test

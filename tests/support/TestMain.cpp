#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's parameter state starts timers and its listeners expect a message manager, so every
// test runs with one, on this thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

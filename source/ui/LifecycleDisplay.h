#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor
{
class VelunorAudioProcessor;

namespace test
{
    struct LifecycleDisplayTestAccess;
}

// One wing: its closed outline and the open vein polylines inside it.
struct WingPaths
{
    juce::Path outline;
    juce::Path veins;
};

// The figure's shape values for a shimmer amount a (0..1): how far the shell halves have parted
// and faded, and how far the winged figure has appeared and spread.
struct FigureShape
{
    float halfSplit = 0.0f;
    float halfFade = 0.0f;
    float wingReveal = 0.0f;
    float wingSpread = 0.0f;
};

WingPaths makeWingPaths (juce::Point<float> root, float side, float spread, float angle);
juce::Path makeBodyHalfPath (bool rightSide);

// 2, 3 or 4 rings, more for a longer reverb decay (seconds).
int getReverbRingCount (float decaySeconds);
FigureShape getFigureShape (float amount);
// The figure's beat with the delay's repeat time: a jump at the start of every period, then an
// exponential fall within it. The phase is the animation clock in seconds.
float getDelayPulse (double phaseSeconds, float delayTimeMs, float delayMixPercent, float delayFeedbackPercent);

// The animated picture in the middle of the editor: reverb rings, a signal wave and the
// shell-and-wings figure, all following the input level and the parameters read at paint time,
// under a fixed header with a level meter. It takes no mouse clicks and changes nothing.
class LifecycleDisplay : public juce::Component,
                         private juce::Timer
{
public:
    LifecycleDisplay (VelunorAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state);
    ~LifecycleDisplay() override;

    void paint (juce::Graphics& g) override;

private:
    friend struct test::LifecycleDisplayTestAccess;

    void timerCallback() override;

    bool isParameterOn (const juce::String& id) const;
    float getParameterValue (const juce::String& id) const;

    void drawReverbRings (juce::Graphics& g, juce::Point<float> centre, float level);
    void drawSignalWave (juce::Graphics& g, juce::Rectangle<float> area, float level);
    void drawLifecycleFigure (juce::Graphics& g, juce::Point<float> centre, float level);

    VelunorAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    float smoothedLevel = 0.0f;
    // Seconds since the display opened. A double, and every periodic use reduced before it meets
    // single-precision maths, so the motion stays even after days on screen (a float clock would
    // step by 1/64 s after three days).
    double animationPhase = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LifecycleDisplay)
};
} // namespace velunor

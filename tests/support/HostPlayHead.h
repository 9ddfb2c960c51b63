#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor::test
{
// What a host that plays at 120 bpm tells a hosted plug-in. It gives a time in samples, without
// which JUCE's VST3 hosting asserts.
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (0);
        info.setIsPlaying (true);
        return info;
    }
};
} // namespace velunor::test

#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// A host turns on one space switch and then the other from its own parameter panel: the plug-in
// turns the first one off, and the host must hear of it, so that what it shows, saves and
// automates agrees with the sound. With process calls the host's changes also go through the
// audio side, as in playback; without, they reach only the edit controller.
namespace velunor::test
{
struct SpaceSwitchCase
{
    const char* first;
    const char* second;
    bool withProcessCalls;
};

inline const std::vector<SpaceSwitchCase>& spaceSwitchCases()
{
    static const std::vector<SpaceSwitchCase> cases {
        { "reverbEnabled", "shimmerEnabled", true },
        { "shimmerEnabled", "reverbEnabled", true },
        { "reverbEnabled", "shimmerEnabled", false },
        { "shimmerEnabled", "reverbEnabled", false },
    };
    return cases;
}

inline juce::String describe (const SpaceSwitchCase& c)
{
    return juce::String (c.first) + " then " + c.second + (c.withProcessCalls ? ", with process calls" : ", edit controller only");
}

inline juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

// The plug-in's own document inside the host's saved state: the host keeps the VST3 component's
// state, which holds the plug-in's state blob.
inline std::unique_ptr<juce::XmlElement> hostedPluginDocument (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto state = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (state == nullptr || state->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (state->getChildByName ("IComponent")->getAllSubText());

    const auto* bytes = static_cast<const char*> (component.getData());
    for (size_t i = 0; i + 8 < component.getSize(); ++i)
        if (juce::ByteOrder::littleEndianInt (bytes + i) == 0x21324356)
            return juce::AudioProcessor::getXmlFromBinary (bytes + i, (int) (component.getSize() - i));

    return {};
}

inline double documentValue (const juce::XmlElement& document, const juce::String& id)
{
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value", -1.0);

    return -1.0;
}

// runMessagesFor (milliseconds) runs the host's message loop; waitFor (condition, milliseconds)
// runs it until the condition holds. The plug-in must be prepared.
inline void expectSpaceSwitchesEndAsTheHostShowsThem (juce::AudioPluginInstance& plugin, const SpaceSwitchCase& c,
                                                      const std::function<void (int)>& runMessagesFor,
                                                      const std::function<void (std::function<bool()>, int)>& waitFor)
{
    auto hostName = [] (const juce::String& id) { return id == "reverbEnabled" ? "Reverb Enabled" : "Shimmer Enabled"; };
    auto* first = findHostedParameter (plugin, hostName (c.first));
    auto* second = findHostedParameter (plugin, hostName (c.second));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    struct Heard : juce::AudioProcessorParameter::Listener
    {
        std::vector<float> values;
        void parameterValueChanged (int, float value) override { values.push_back (value); }
        void parameterGestureChanged (int, bool) override {}
    } heardForFirst;
    first->addListener (&heardForFirst);

    juce::AudioBuffer<float> block (2, 512);
    auto processBlock = [&]
    {
        block.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (block, midi);
    };

    for (auto* turnedOn : { first, second })
    {
        turnedOn->setValue (1.0f); // as the host's parameter panel sets it, without telling itself

        if (c.withProcessCalls)
            processBlock();

        runMessagesFor (200);
    }

    // Within a frame or two of the host's display.
    waitFor ([&] { return first->getValue() == 0.0f; }, 2000);

    if (c.withProcessCalls)
        processBlock();

    EXPECT_EQ (first->getValue(), 0.0f) << "the host still shows the first switch on";
    EXPECT_EQ (second->getValue(), 1.0f);
    EXPECT_NE (std::find (heardForFirst.values.begin(), heardForFirst.values.end(), 0.0f), heardForFirst.values.end())
        << "the host was never told that the first switch went off";

    const auto document = hostedPluginDocument (plugin);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (documentValue (*document, c.first), 0.0);
    EXPECT_EQ (documentValue (*document, c.second), 1.0);

    first->removeListener (&heardForFirst);
}
} // namespace velunor::test

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Loads the built Velunor.vst3 the way a host does, through JUCE's own VST3 hosting, and
// checks what a host sees: the parameters, bypass, latency, tail, audio and state.

namespace
{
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

class Vst3Host : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, VELUNOR_VST3_BUNDLE);

        if (types.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in in " << VELUNOR_VST3_BUNDLE << ", found " << types.size();
            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    void prepare (juce::AudioPluginInstance& plugin)
    {
        plugin.setPlayHead (&playHead);
        plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin.prepareToPlay (48000.0, 512);
    }

    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;

        return nullptr;
    }

    static void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    HostPlayHead playHead;
};

juce::AudioBuffer<float> noise (int seed)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (seed);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);

    return buffer;
}
} // namespace

TEST_F (Vst3Host, DescribesItselfAsTheVelunorEffect)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, VELUNOR_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);

    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Velunor");
    EXPECT_EQ (d.manufacturerName, "Qorv Sonics");
    EXPECT_EQ (d.version, "0.1.59");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Fx"));
    EXPECT_TRUE (d.category.contains ("Delay"));
    EXPECT_TRUE (d.category.contains ("Reverb"));
}

TEST_F (Vst3Host, ShowsFortyParametersWithBypassLatencyAndTail)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);

    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 40);

    const char* names[] = { "Bypass", "Input Gain", "Output Gain", "Master Mix", "Gate Enabled", "Gate Sync",
                            "Gate Rate", "Gate Division", "Gate Depth", "Gate Smooth", "Gate Pulse Width",
                            "Gate Auto-Pan", "Auto-Pan Amount", "Gate Sine", "Gate Chop", "Delay Enabled",
                            "Delay Sync", "Delay Division", "Delay Time", "Delay Feedback", "Delay Mix",
                            "Delay Ping-Pong", "Tape Delay Mode", "Wow & Flutter", "Tape Saturation",
                            "Delay High Cut", "Delay Low Cut", "Reverb Enabled", "Reverb Size", "Reverb Decay",
                            "Reverb Damping", "Reverb Pre-Delay", "Reverb Modulation", "Reverb Mix",
                            "Shimmer Enabled", "Shimmer Amount", "Shimmer Character", "Shimmer Space",
                            "Shimmer Mix", "Shimmer Air" };

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (params[i]->getName (100), names[i]) << i;

    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");
    EXPECT_EQ (find (*plugin, "Gate Division")->getCurrentValueAsText(), "1/16");
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 12.0);
    EXPECT_GE (plugin->getLatencySamples(), 0);
    EXPECT_FALSE (plugin->acceptsMidi());
}

TEST_F (Vst3Host, ProcessesAudioAndFollowsHostParameterChanges)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);
    const auto latency = plugin->getLatencySamples();

    // Defaults with every stage off: the input comes out as it went in, L samples late.
    juce::AudioBuffer<float> first = noise (1), second = noise (2);
    const auto in1 = first, in2 = second;
    process (*plugin, first);
    process (*plugin, second);

    juce::AudioBuffer<float> joined (2, 1024), output (2, 1024);
    for (int ch = 0; ch < 2; ++ch)
    {
        joined.copyFrom (ch, 0, in1, ch, 0, 512);
        joined.copyFrom (ch, 512, in2, ch, 0, 512);
        output.copyFrom (ch, 0, first, ch, 0, 512);
        output.copyFrom (ch, 512, second, ch, 0, 512);
    }

    ASSERT_LT (latency, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < 1024; ++i)
            ASSERT_NEAR (output.getSample (ch, i), joined.getSample (ch, i - latency), 1e-6f) << ch << ":" << i;

    // The host turns the output gain down: after the 20 ms ramp the plug-in plays 6 dB lower.
    find (*plugin, "Output Gain")->setValueNotifyingHost ((-6.0f + 24.0f) / 48.0f);

    juce::AudioBuffer<float> block;
    for (int b = 0; b < 4; ++b)
    {
        block = noise (10 + b);
        process (*plugin, block);
    }

    const auto input = noise (20);
    block = input;
    process (*plugin, block);
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);

    if (latency == 0)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (block.getSample (0, i), input.getSample (0, i) * gain, 1e-5f) << i;
    else
        EXPECT_NEAR (block.getRMSLevel (0, latency, 512 - latency), input.getRMSLevel (0, 0, 512 - latency) * gain, 0.05f);

    // Bypass through the host's bypass switch: untouched and undelayed.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    block = noise (30);
    process (*plugin, block); // the change reaches the plug-in with this call
    block = noise (31);
    const auto bypassedInput = block;
    process (*plugin, block);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (block.getSample (1, i), bypassedInput.getSample (1, i)) << i;
}

TEST_F (Vst3Host, StateRoundTripsThroughTheHost)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);

    const std::pair<const char*, float> changes[] = {
        { "Delay Time", 0.7f }, { "Gate Enabled", 1.0f }, { "Reverb Enabled", 1.0f }, { "Shimmer Mix", 0.25f },
        { "Delay Division", 1.0f }, { "Input Gain", 0.3f },
    };

    for (const auto& [name, value] : changes)
        find (*plugin, name)->setValueNotifyingHost (value);

    juce::AudioBuffer<float> block = noise (3);
    process (*plugin, block); // host-side changes reach the processor through a process call

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    prepare (*restored);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    block = noise (4);
    process (*restored, block);

    for (int i = 0; i < plugin->getParameters().size(); ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), plugin->getParameters()[i]->getValue(), 1e-4f)
            << plugin->getParameters()[i]->getName (100);

    EXPECT_NEAR (find (*restored, "Delay Time")->getValue(), 0.7f, 1e-3f);
    EXPECT_EQ (find (*restored, "Delay Division")->getCurrentValueAsText(), "1/32T");
}

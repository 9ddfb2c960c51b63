#include "support/HostPlayHead.h"
#include "support/HostedSpaceSwitches.h"
#include "support/MessageDispatch.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <limits>

// Loads the built Velunor.vst3 the way a host does, through JUCE's own VST3 hosting, and
// checks what a host sees: the parameters, bypass, latency, tail, audio and state.

namespace
{
using velunor::test::HostPlayHead;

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

    void prepare (juce::AudioPluginInstance& plugin, double sampleRate = 48000.0)
    {
        plugin.setPlayHead (&playHead);
        plugin.setPlayConfigDetails (2, 2, sampleRate, 512);
        plugin.prepareToPlay (sampleRate, 512);

        // The plug-in sets its latency while it is being activated; JUCE's host hears of that
        // only through a restart request from the plug-in's own message thread, which this test
        // never dispatches. A second activation reads the latency directly, as it does in a host
        // that re-activates a plug-in after a change of rate.
        plugin.releaseResources();
        plugin.prepareToPlay (sampleRate, 512);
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
    EXPECT_FALSE (plugin->acceptsMidi());
}

TEST_F (Vst3Host, ReportsTheShimmerLatencyForEachSampleRate)
{
    struct Case { double rate; int latency; };
    const Case cases[] = { { 44100.0, 1775 }, { 48000.0, 1932 }, { 96000.0, 3864 }, { 192000.0, 7728 } };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        plugin->releaseResources();
        prepare (*plugin, c.rate);
        EXPECT_EQ (plugin->getLatencySamples(), c.latency) << c.rate;
    }
}

TEST_F (Vst3Host, ProcessesAudioAndFollowsHostParameterChanges)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);
    const auto latency = plugin->getLatencySamples();

    // Defaults with every stage off: the input comes out as it went in, L samples late.
    const int numBlocks = latency / 512 + 3; // the last one starts after the latency and the gain ramp
    juce::AudioBuffer<float> joined (2, 512 * numBlocks), output (2, 512 * numBlocks);

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block = noise (1 + b);
        for (int ch = 0; ch < 2; ++ch)
            joined.copyFrom (ch, 512 * b, block, ch, 0, 512);

        process (*plugin, block);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, 512 * b, block, ch, 0, 512);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (ch, i), i < latency ? 0.0f : joined.getSample (ch, i - latency), 1e-6f)
                << ch << ":" << i;

    // The host turns the output gain down: after the 20 ms ramp the plug-in plays 6 dB lower.
    find (*plugin, "Output Gain")->setValueNotifyingHost ((-6.0f + 24.0f) / 48.0f);

    // The output gain acts after the latency lines: compare with the input L samples earlier.
    juce::AudioBuffer<float> recent (2, 512 * numBlocks), block;
    for (int b = 0; b < numBlocks; ++b)
    {
        block = noise (10 + b);
        for (int ch = 0; ch < 2; ++ch)
            recent.copyFrom (ch, 512 * b, block, ch, 0, 512);

        process (*plugin, block);
    }

    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    const auto lastStart = 512 * (numBlocks - 1);

    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (block.getSample (0, i), recent.getSample (0, lastStart + i - latency) * gain, 1e-5f) << i;

    // Bypass through the host's bypass switch: after a short fade, the untouched input, as late
    // as the processed sound (the host keeps compensating the same latency).
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> played (2, 512 * numBlocks);

    for (int b = 0; b < numBlocks; ++b)
    {
        block = noise (30 + b);
        for (int ch = 0; ch < 2; ++ch)
            played.copyFrom (ch, 512 * b, block, ch, 0, 512);

        process (*plugin, block);
    }

    EXPECT_EQ (plugin->getLatencySamples(), latency);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (ch, i), played.getSample (ch, lastStart + i - latency)) << ch << ":" << i;
}

// The program list as a VST3 host reads it (JUCE's hosting shows no list without a program
// parameter, which one program does not have): one list of one program, and it has a name.
TEST_F (Vst3Host, ListsOneProgramNamedDefault)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    struct ProgramLists : juce::ExtensionsVisitor
    {
        juce::StringArray listNames, programNames;

        void visitVST3Client (const VST3Client& client) override
        {
            using namespace Steinberg;
            Vst::IUnitInfo* units = nullptr;

            if (client.getIComponentPtr()->queryInterface (Vst::IUnitInfo::iid, (void**) &units) != kResultOk || units == nullptr)
                return;

            for (int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Vst::ProgramListInfo info {};
                if (units->getProgramListInfo (list, info) != kResultOk)
                    continue;

                listNames.add (toString (info.name));

                for (int32 program = 0; program < info.programCount; ++program)
                {
                    Vst::String128 name {};
                    units->getProgramName (info.id, program, name);
                    programNames.add (toString (name));
                }
            }

            units->release();
        }

        static juce::String toString (const Steinberg::Vst::String128 text)
        {
            return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
        }
    } lists;

    plugin->getExtensions (lists);
    EXPECT_EQ (lists.listNames, juce::StringArray ("Factory Presets"));
    EXPECT_EQ (lists.programNames, juce::StringArray ("Default"));
}

// Delay, gate and reverb on, one NaN and one infinite sample: the output stays finite and the
// effect carries on.
TEST_F (Vst3Host, ABrokenInputSampleLeavesTheOutputFiniteAndTheEffectSounding)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto* name : { "Delay Enabled", "Gate Enabled", "Reverb Enabled" })
        find (*plugin, name)->setValueNotifyingHost (1.0f);

    prepare (*plugin);

    // Four seconds of noise, the bad samples at 0.5 s.
    int nonFinite = 0;
    float lastSecondPeak = 0.0f;

    for (int b = 0; b < 4 * 48000 / 512; ++b)
    {
        juce::AudioBuffer<float> block = noise (100 + b);

        if (b == 24000 / 512)
        {
            block.setSample (0, 7, std::numeric_limits<float>::quiet_NaN());
            block.setSample (1, 9, std::numeric_limits<float>::infinity());
        }

        process (*plugin, block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                nonFinite += std::isfinite (block.getSample (ch, i)) ? 0 : 1;

        if (b >= 3 * 48000 / 512)
            lastSecondPeak = juce::jmax (lastSecondPeak, block.getMagnitude (0, 512));
    }

    EXPECT_EQ (nonFinite, 0);
    EXPECT_GT (lastSecondPeak, 0.05f);
}

// Without the editor: on Linux the plug-in then runs a message thread of its own, beside the
// host's; on Windows the host's thread is the plug-in's message thread anyway.
TEST_F (Vst3Host, SpaceSwitchesTheHostTurnsOnEndAsTheHostShowsThem)
{
    auto runMessagesFor = [] (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    };

    auto waitFor = [&] (std::function<bool()> condition, int ms)
    {
        for (int waited = 0; ! condition() && waited < ms; waited += 10)
            runMessagesFor (10);
    };

    for (const auto& c : velunor::test::spaceSwitchCases())
    {
        SCOPED_TRACE (velunor::test::describe (c));
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin);
        velunor::test::expectSpaceSwitchesEndAsTheHostShowsThem (*plugin, c, runMessagesFor, waitFor);
    }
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

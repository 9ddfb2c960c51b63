#include "support/MessageDispatch.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace velunor
{
using test::ProcessorFixture;

using test::dispatchPendingMessages;

namespace
{
    // Each parameter's plain value, as the processor uses it. A host may leave a switch at any
    // normalised value (JUCE's switches keep it), but what it means, and what a state saves and
    // restores, is the switch's on or off.
    std::vector<float> plainValues (VelunorAudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values.push_back (processor.apvts.getRawParameterValue (ranged->getParameterID())->load());

        return values;
    }

    StageOrder randomOrder (juce::Random& random)
    {
        static constexpr StageOrder orders[] = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
        return orders[random.nextInt (6)];
    }
} // namespace

// Every thread that reaches the processor, at once, as a host drives them: the audio thread
// processes blocks of random length; a host thread automates every parameter at random and saves
// the state; this thread, the message thread, reorders the stages, loads presets, restores state
// and opens, paints and closes the editor, dispatching its messages as it goes. Under ThreadSanitizer
// (scripts/test.sh) this is where a data race shows; in every build each sample must stay finite
// and bounded, and the state must hold together at the end.
TEST (Threads, AudioAutomationAndMessageThreadShareOneProcessor)
{
    ProcessorFixture f;
    test::TestPlayHead head;
    head.bpm = 128.0;
    f.processor.setPlayHead (&head);

    for (const auto* id : { "gateEnabled", "delayEnabled", "reverbEnabled" })
        f.set (id, 1.0f);

    constexpr int maximumBlockSize = 256;
    f.prepare (48000.0, maximumBlockSize);

    // What the message thread loads: the state as it is now, as a blob and as a user preset.
    juce::MemoryBlock savedState;
    f.processor.setStageOrder ({ 2, 1, 0 });
    f.processor.getStateInformation (savedState);

    const juce::TemporaryFile presetFile (".vlnpreset");
    ASSERT_TRUE (f.processor.apvts.copyState().createXml()->writeTo (presetFile.getFile()));
    const PresetEntry userPreset { presetFile.getFile().getFileNameWithoutExtension(), false, presetFile.getFile() };
    const PresetEntry factoryPreset { "Default", true, {} };

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, badSamples { 0 }, automationMoves { 0 }, saves { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, maximumBlockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (! stop.load())
        {
            const auto length = 1 + random.nextInt (maximumBlockSize);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    block.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

            {
                // As JUCE's wrappers do around every block.
                const juce::ScopedLock lock (f.processor.getCallbackLock());
                f.processor.processBlock (block, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    if (! (std::abs (block.getSample (ch, i)) < 1.0e5f))
                        badSamples.fetch_add (1);

            blocks.fetch_add (1);
        }
    });

    std::thread host ([&]
    {
        juce::Random random (2);
        const auto& parameters = f.processor.getParameters();
        auto* bypass = f.processor.getBypassParameter();

        while (! stop.load())
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            // Bypass only now and then, so that most blocks run the stages.
            const auto value = parameter == bypass ? (random.nextInt (8) == 0 ? 1.0f : 0.0f) : random.nextFloat();

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
            automationMoves.fetch_add (1);

            if (random.nextInt (16) == 0)
            {
                juce::MemoryBlock state;
                f.processor.getStateInformation (state);
                saves.fetch_add (1);
            }
        }
    });

    juce::Random random (3);
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    for (int round = 0; round < 300; ++round)
    {
        f.processor.setStageOrder (randomOrder (random));

        switch (round % 3)
        {
            case 0: f.processor.getPresetManager().loadPreset (factoryPreset); break;
            case 1: f.processor.getPresetManager().loadPreset (userPreset); break;
            default: f.processor.setStateInformation (savedState.getData(), (int) savedState.getSize()); break;
        }

        // The editor comes and goes, open for a third of the rounds, and paints once each time.
        if (round % 30 == 0)
        {
            editor.reset (f.processor.createEditorIfNeeded());
            EXPECT_NE (editor, nullptr);
        }
        else if (round % 30 == 5 && editor != nullptr)
        {
            editor->createComponentSnapshot (editor->getLocalBounds());
        }
        else if (round % 30 == 10)
        {
            editor.reset();
        }

        dispatchPendingMessages();
    }

    // Each thread has had its turn before all stop, however the threads were scheduled.
    while (blocks.load() < 100 || automationMoves.load() < 100 || saves.load() < 5)
        std::this_thread::yield();

    stop.store (true);
    audio.join();
    host.join();
    ASSERT_TRUE (test::dispatchMessagesUntil ([&] { return ! test::ProcessorTestAccess::spaceSwitchUpdatePending (f.processor); }));
    f.processor.setPlayHead (nullptr);

    EXPECT_EQ (badSamples.load(), 0);

    // The state holds together: the audio thread's order is the stored one, every parameter is
    // inside its range, and the state saves and restores to itself.
    const auto stored = f.processor.apvts.state.getProperty (stageOrderPropertyId(), "GDR").toString();
    EXPECT_EQ (f.processor.getStageOrder(), parseStageOrder (stored));

    for (auto* parameter : f.processor.getParameters())
        EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (40);

    juce::MemoryBlock finalState;
    f.processor.getStateInformation (finalState);
    ProcessorFixture restored;
    restored.processor.setStateInformation (finalState.getData(), (int) finalState.getSize());
    EXPECT_EQ (plainValues (restored.processor), plainValues (f.processor));
    EXPECT_EQ (restored.processor.getStageOrder(), f.processor.getStageOrder());
}
} // namespace velunor

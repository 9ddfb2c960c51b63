#pragma once

#include "core/ParameterLayout.h"
#include "core/StageOrder.h"
#include "core/StateDocument.h"
#include "core/VelunorAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// libFuzzer's entry point, which each fuzz target defines.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace velunor::fuzz
{
// A failed check stops the run: libFuzzer takes the abort as a finding and keeps the input.
inline void check (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "\nfuzz check failed: %s\n", what);
    std::abort();
}

// What a host or a user can observe of a processor's state: every parameter's value, the order
// the audio thread runs the stages in, and the blob a host would save.
struct StateSnapshot
{
    std::vector<float> values;
    StageOrder order {};
    juce::MemoryBlock blob;

    bool operator== (const StateSnapshot& other) const
    {
        return values == other.values && order == other.order && blob == other.blob;
    }
};

// Says where two snapshots differ, for the report of a finding.
inline void printDifference (const StateSnapshot& expected, const StateSnapshot& actual)
{
    for (size_t i = 0; i < expected.values.size() && i < actual.values.size(); ++i)
        if (expected.values[i] != actual.values[i])
            std::fprintf (stderr, "parameter %d: expected %.9g, got %.9g\n", (int) i, expected.values[i], actual.values[i]);

    if (expected.order != actual.order)
        std::fprintf (stderr, "order: expected %s, got %s\n", stageOrderToText (expected.order).toRawUTF8(),
                      stageOrderToText (actual.order).toRawUTF8());

    const auto text = [] (const juce::MemoryBlock& blob)
    {
        return blob.getSize() > 8 ? juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 8)
                                  : juce::String();
    };

    if (expected.blob != actual.blob)
        std::fprintf (stderr, "blob: expected\n%s\ngot\n%s\n", text (expected.blob).toRawUTF8(), text (actual.blob).toRawUTF8());
}

inline void checkSame (const StateSnapshot& expected, const StateSnapshot& actual, const char* what)
{
    if (! (expected == actual))
        printDifference (expected, actual);

    check (expected == actual, what);
}

inline StateSnapshot snapshotOf (VelunorAudioProcessor& processor)
{
    StateSnapshot snapshot;

    for (auto* parameter : processor.getParameters())
        snapshot.values.push_back (parameter->getValue());

    snapshot.order = processor.getStageOrder();
    processor.getStateInformation (snapshot.blob);
    return snapshot;
}

inline bool isPermutation (const StageOrder& order)
{
    bool seen[3] = { false, false, false };

    for (auto stage : order)
    {
        if (stage < 0 || stage > 2 || seen[stage])
            return false;

        seen[stage] = true;
    }

    return true;
}

// What must hold of any state, whatever reached it: every parameter finite, inside its range and
// the same for the host and the audio thread; never both space switches on; the order the audio
// thread runs is a permutation and is the one the tree stores.
inline void checkInvariants (VelunorAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        check (ranged != nullptr, "every parameter is a ranged parameter");

        const auto value = ranged->getValue();
        check (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter value finite and in range");

        const auto plain = processor.apvts.getRawParameterValue (ranged->getParameterID())->load();
        check (plain == ranged->convertFrom0to1 (value), "the audio thread sees the host's value");
    }

    const auto on = [&processor] (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load() > 0.5f; };
    check (! (on (paramIds::reverbEnabled) && on (paramIds::shimmerEnabled)), "reverb and shimmer never both on");

    const auto order = processor.getStageOrder();
    check (isPermutation (order), "the stage order is a permutation");
    const auto stored = processor.apvts.state.getProperty (stageOrderPropertyId(), "GDR").toString();
    check (order == parseStageOrder (stored), "the audio thread's order is the stored one");
}

// The root of a document from outside, or null when it must be refused: what the parser that
// guards JUCE's refuses, or another root tag than PARAMETERS (compared without regard to case).
inline std::unique_ptr<juce::XmlElement> expectedDocument (const juce::String& text)
{
    auto xml = parseStateDocument (text);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("PARAMETERS") ? std::move (xml) : nullptr;
}

// A prepared processor that meets every input in the same state, its baseline: every parameter
// away from where the other baseline has it, so that anything a document leaves alone shows.
struct BaselineProcessor
{
    static constexpr int blockSize = 512;

    VelunorAudioProcessor processor;
    StateSnapshot baseline;
    juce::ValueTree baselineTree;

    enum class Kind
    {
        awayFromDefaults, // every parameter but bypass off its default, the reverb on, order DRG
        defaults          // the defaults, the shimmer on, order RGD
    };

    explicit BaselineProcessor (Kind kind)
    {
        processor.setPlayConfigDetails (2, 2, 44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);

        if (kind == Kind::awayFromDefaults)
        {
            for (auto* parameter : processor.getParameters())
            {
                const auto away = parameter->getDefaultValue() > 0.5f ? 0.2f : 0.8f;
                parameter->setValueNotifyingHost (parameter->getNumSteps() == 2 ? std::round (away) : away);
            }

            set (paramIds::bypass, 0.0f);
            set (paramIds::shimmerEnabled, 0.0f);
            set (paramIds::reverbEnabled, 1.0f);
            processor.setStageOrder ({ 1, 2, 0 });
        }
        else
        {
            set (paramIds::shimmerEnabled, 1.0f);
            processor.setStageOrder ({ 2, 0, 1 });
        }

        baseline = snapshotOf (processor);
        baselineTree = processor.apvts.copyState();
        checkInvariants (processor);
    }

    void set (const juce::String& id, float normalisedValue)
    {
        processor.apvts.getParameter (id)->setValueNotifyingHost (normalisedValue);
    }

    // The baseline tree put back as it is, which is quicker than a restore of its blob.
    void restoreBaseline()
    {
        processor.apvts.replaceState (baselineTree.createCopy());
    }

    // One block of noise from a freshly prepared processor, so that a finding replays from its
    // input alone: every sample must come out finite and bounded. Even +24 dB in and out (x 251)
    // keeps noise at 0.25 far below the bound unless a stage runs away.
    void checkProcessedBlock()
    {
        processor.prepareToPlay (44100.0, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::Random random (1);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                check (std::abs (buffer.getSample (ch, i)) < 1000.0f, "processed samples finite and bounded");
    }
};

// The same input given to two processors that started from different baselines: each parameter
// either follows the document (both agree) or is left alone by it (each keeps its baseline),
// and the order always follows the document. Anything else is a half-applied state.
inline void checkAppliedAlike (const BaselineProcessor& first, const StateSnapshot& firstAfter,
                               const BaselineProcessor& second, const StateSnapshot& secondAfter)
{
    for (size_t i = 0; i < firstAfter.values.size(); ++i)
    {
        const auto followed = firstAfter.values[i] == secondAfter.values[i];
        const auto leftAlone = firstAfter.values[i] == first.baseline.values[i]
                            && secondAfter.values[i] == second.baseline.values[i];
        check (followed || leftAlone, "each parameter follows the document or keeps its value");
    }

    check (firstAfter.order == secondAfter.order, "the stage order follows the document");
}

// An accepted state must survive the trip through a host: its blob, restored into a processor
// that stood somewhere else, gives the same state back, down to the same blob.
inline void checkRoundTrip (const StateSnapshot& state, BaselineProcessor& other)
{
    other.restoreBaseline();
    other.processor.setStateInformation (state.blob.getData(), (int) state.blob.getSize());
    checkSame (state, snapshotOf (other.processor), "a saved state restores to itself");
}

// JUCE's parameter state runs a timer and its listeners expect a message manager. It is never
// shut down: JUCE's list of objects to delete at shutdown is itself a static, made after this
// one and so destroyed before it at exit.
inline void initialiseJuceOnce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}
} // namespace velunor::fuzz

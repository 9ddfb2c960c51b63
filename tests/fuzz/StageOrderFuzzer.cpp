// The stage order arrives as text from state blobs and preset files, and as three numbers from
// the editor. Any text reads as a valid order: itself when it is one of the six orders, else the
// default; the audio thread follows every change; a saved order restores unchanged.

#include "FuzzSupport.h"

#include <cstdint>
#include <cstring>

using namespace velunor;
using namespace velunor::fuzz;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    initialiseJuceOnce();
    static BaselineProcessor first (BaselineProcessor::Kind::awayFromDefaults);
    static BaselineProcessor second (BaselineProcessor::Kind::defaults);

    // Text reaches the state only as UTF-8 in its shortest form: restores and preset loads refuse
    // the rest.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) juce::jmin (size, (std::size_t) 4096));

    if (! isShortestFormUtf8 (text))
        return 0;

    // The text alone: one of the six orders, which it spells exactly, or the default.
    const auto order = parseStageOrder (text);
    check (isPermutation (order), "every text reads as a permutation");
    check (stageOrderToText (order) == text || order == defaultStageOrder, "only the six orders read as other than the default");

    // The text written into the state, as a restore or a preset load would: the audio thread's
    // order follows at once.
    first.restoreBaseline();
    first.processor.apvts.state.setProperty (stageOrderPropertyId(), text, nullptr);
    check (first.processor.getStageOrder() == order, "the audio thread follows the stored text");
    checkInvariants (first.processor);

    // Saved and restored elsewhere: the same text, the same order.
    const auto saved = snapshotOf (first.processor);
    checkRoundTrip (saved, second);
    check (second.processor.apvts.state.getProperty (stageOrderPropertyId()).toString() == text, "the stored text survives a save");

    // Three numbers from the editor, valid or not: stored as three letters, read back as a
    // valid order, and exactly that order when it was one.
    if (size >= 3 * sizeof (int))
    {
        StageOrder numbers {};
        std::memcpy (numbers.data(), data, 3 * sizeof (int));
        first.processor.setStageOrder (numbers);

        const auto stored = first.processor.apvts.state.getProperty (stageOrderPropertyId()).toString();
        check (stored.length() == 3 && stored.containsOnly ("GDR"), "an order is stored as three letters");

        const auto read = first.processor.getStageOrder();
        check (isPermutation (read), "every order read is a permutation");
        check (read == parseStageOrder (stored), "the audio thread follows setStageOrder");

        check (! isPermutation (numbers) || read == numbers, "a valid order is kept as given");
    }

    return 0;
}

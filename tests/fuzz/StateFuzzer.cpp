// A host hands setStateInformation whatever its project file holds. Any bytes: a blob that must
// be refused leaves the state exactly as it was; one that is taken gives a state that holds
// together, saves and restores to itself, and processes audio.

#include "FuzzSupport.h"

#include <cstdint>

using namespace velunor;
using namespace velunor::fuzz;

namespace
{
// The document a blob must be taken with, unpacked the way JUCE's getXmlFromBinary does it, or
// null when the blob must be refused.
std::unique_ptr<juce::XmlElement> expectedDocumentOfBlob (const void* data, int size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};

    const auto count = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (count <= 0)
        return {};

    return expectedDocument (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (size - 8, count)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    initialiseJuceOnce();
    static BaselineProcessor first (BaselineProcessor::Kind::awayFromDefaults);
    static BaselineProcessor second (BaselineProcessor::Kind::defaults);

    const auto sizeInBytes = (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max());

    first.restoreBaseline();
    first.processor.setStateInformation (data, sizeInBytes);
    const auto after = snapshotOf (first.processor);
    checkInvariants (first.processor);

    if (expectedDocumentOfBlob (data, sizeInBytes) == nullptr)
    {
        checkSame (first.baseline, after, "a refused blob changes nothing");
        return 0;
    }

    second.restoreBaseline();
    second.processor.setStateInformation (data, sizeInBytes);
    const auto secondAfter = snapshotOf (second.processor);
    checkInvariants (second.processor);
    checkAppliedAlike (first, after, second, secondAfter);

    checkRoundTrip (after, second);
    first.checkProcessedBlock();
    return 0;
}

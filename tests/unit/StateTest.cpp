#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace velunor
{
using test::ProcessorFixture;

namespace
{
    juce::MemoryBlock blobOf (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto xml = juce::parseXML (xmlText);
        jassert (xml != nullptr);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    juce::MemoryBlock rawBlob (juce::uint32 magic, juce::int32 count, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt (count);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // A processor with every parameter away from its default and a non-default order.
    void setEverything (ProcessorFixture& f)
    {
        for (auto* p : f.processor.getParameters())
        {
            const auto steps = p->getNumSteps();
            const auto away = p->getValue() > 0.5f ? 0.2f : 0.8f;
            p->setValueNotifyingHost (steps == 2 ? std::round (away) : away);
        }

        f.set ("reverbEnabled", 1.0f);
        f.processor.setStageOrder ({ 1, 2, 0 });
    }
} // namespace

TEST (State, BlobRoundTripsEveryParameterAndTheStageOrder)
{
    ProcessorFixture source;
    setEverything (source);

    juce::MemoryBlock blob;
    source.processor.getStateInformation (blob);

    // JUCE's header: the magic, then the text length, then the text and one zero byte.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("<PARAMETERS stageOrder=\"DRG\">")) << text;

    ProcessorFixture target;
    target.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (target.snapshot(), source.snapshot());
    EXPECT_EQ (target.processor.getStageOrder(), (StageOrder { 1, 2, 0 }));

    juce::MemoryBlock again;
    target.processor.getStateInformation (again);
    EXPECT_EQ (again, blob);
}

TEST (State, DocumentWithoutStageOrderRestoresTheDefaultOrder)
{
    ProcessorFixture f;
    f.processor.setStageOrder ({ 2, 1, 0 });

    const auto blob = blobOf ("<PARAMETERS><PARAM id=\"delayTimeMs\" value=\"1200\"/></PARAMETERS>");
    f.processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 0, 1, 2 }));
    EXPECT_FLOAT_EQ (f.get ("delayTimeMs"), 1200.0f);
}

TEST (State, LowerCaseRootTagIsAccepted)
{
    ProcessorFixture f;
    const auto blob = blobOf ("<parameters stageOrder=\"RGD\"><PARAM id=\"gateDepth\" value=\"12.5\"/></parameters>");
    f.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (f.get ("gateDepth"), 12.5f);
    EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 2, 0, 1 }));
}

TEST (State, MalformedBlobsChangeNothing)
{
    const juce::String valid = "<PARAMETERS stageOrder=\"GDR\"><PARAM id=\"gateDepth\" value=\"1\"/></PARAMETERS>";
    auto truncated = blobOf (valid);
    truncated.setSize (truncated.getSize() / 2);

    juce::Random random (1234);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    juce::MemoryBlock magicThenNoise = rawBlob (0x21324356, 4000, {});
    magicThenNoise.append (noise.getData(), noise.getSize());

    struct Case { const char* name; juce::MemoryBlock blob; };
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (rawBlob (0x21324356, 20, "<PARAMETERS/>").getData(), 8) },
        { "wrong magic", rawBlob (0x21324357, valid.getNumBytesAsUTF8(), valid) },
        { "count zero", rawBlob (0x21324356, 0, valid) },
        { "negative count", rawBlob (0x21324356, -5, valid) },
        { "other root tag", blobOf ("<PARAMS stageOrder=\"GDR\"><PARAM id=\"gateDepth\" value=\"1\"/></PARAMS>") },
        { "not xml", rawBlob (0x21324356, 11, "hello world") },
        { "truncated", truncated },
        { "random bytes", noise },
        { "magic then random bytes", magicThenNoise },
        // JUCE's parser recurses without end on an entity that names itself.
        { "self-referencing entity",
          rawBlob (0x21324356, 200, "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY a \"x&a;\">]>"
                                    "<PARAMETERS stageOrder=\"GDR\"><PARAM id=\"gateDepth\" value=\"&a;\"/></PARAMETERS>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorFixture f;
        setEverything (f);
        const auto before = f.snapshot();

        f.processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        EXPECT_EQ (f.snapshot(), before);
        EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 1, 2, 0 }));
    }
}

TEST (State, ValuesThatAreNotNumbersKeepTheCurrentValue)
{
    ProcessorFixture f;
    f.set ("delayFeedback", 60.0f);
    f.set ("gateDepth", 40.0f);

    const auto blob = blobOf ("<PARAMETERS><PARAM id=\"delayFeedback\" value=\"inf\"/>"
                              "<PARAM id=\"gateDepth\" value=\"20\"/></PARAMETERS>");
    f.processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (f.get ("delayFeedback"), 60.0f);
    EXPECT_FLOAT_EQ (f.get ("gateDepth"), 20.0f);
}

TEST (State, ReverbAndShimmerExcludeEachOther)
{
    struct Case { const char* turnOn; const char* other; };
    const Case cases[] = { { "reverbEnabled", "shimmerEnabled" }, { "shimmerEnabled", "reverbEnabled" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.turnOn);
        ProcessorFixture f;

        struct HostSpy : juce::AudioProcessorListener
        {
            juce::StringArray changed;
            juce::AudioProcessor* processor = nullptr;
            void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
            {
                changed.add (dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index])->getParameterID());
            }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        } host;

        f.set (c.other, 1.0f);
        ASSERT_EQ (f.get (c.other), 1.0f);
        f.processor.addListener (&host);

        f.set (c.turnOn, 1.0f);
        EXPECT_EQ (f.get (c.turnOn), 1.0f);
        EXPECT_EQ (f.get (c.other), 0.0f);
        EXPECT_TRUE (host.changed.contains (c.other));

        // Turning a switch off never touches the other one.
        f.set (c.other, 1.0f);
        ASSERT_EQ (f.get (c.turnOn), 0.0f);
        f.set (c.turnOn, 0.0f);
        EXPECT_EQ (f.get (c.other), 1.0f);

        f.processor.removeListener (&host);
    }
}
} // namespace velunor

#include "support/MessageDispatch.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

    // A blob whose text is the given bytes as they are, UTF-8 or not.
    juce::MemoryBlock blobOfBytes (const std::string& bytes)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) bytes.size());
        out.write (bytes.data(), bytes.size());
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
        // JUCE takes the bytes as UTF-8 unchecked: its parser reads past the end of a text whose
        // last character is cut short, and a copy of a string holding an overlong sequence or a
        // surrogate writes past the end of its buffer. The parser also reads past the end of a
        // text that ends in a hex character reference, and loops for ever on a processing
        // instruction inside an element followed by text.
        { "last character cut short", blobOfBytes ("<PARAMETERS stageOrder=\"GDR\">t\xe0") },
        { "overlong zero", blobOfBytes ("<PARAMETERS stageOrder=\"G\xc0\x80" "DR\"/>") },
        { "surrogate", blobOfBytes ("<PARAMETERS stageOrder=\"G\xed\xa0\x80" "DR\"/>") },
        { "ends in a character reference", rawBlob (0x21324356, 200, "<PARAMETERS stageOrder=\"GDR\">&#x") },
        { "instruction inside the root", rawBlob (0x21324356, 200, "<PARAMETERS stageOrder=\"GDR\"><?x?>t</PARAMETERS>") },
        // JUCE's parser recurses once per level: this would run the thread out of stack.
        { "nested two hundred thousand deep", rawBlob (0x21324356, 1400025, "<PARAMETERS>" + juce::String::repeatedString ("<a>", 200000)
                                                                             + juce::String::repeatedString ("</a>", 200000) + "</PARAMETERS>") },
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

// Whatever a restored document holds, the state keeps it in the form in which it saves it: the
// blob saved after a restore restores to the same values and saves to the same blob again.
TEST (State, ARestoredDocumentSavesAsItWasApplied)
{
    struct Case
    {
        const char* name;
        const char* document;
        const char* id;
        float expected; // the value the document gives that parameter
    };

    const Case cases[] = {
        { "parameters left out take their defaults", "<PARAMETERS><PARAM id=\"gateDepth\" value=\"20\"/></PARAMETERS>",
          "delayMix", 35.0f },
        { "the last of two children counts",
          "<PARAMETERS><PARAM id=\"gateDepth\" value=\"20\"/><PARAM id=\"gateDepth\" value=\"30\"/></PARAMETERS>",
          "gateDepth", 30.0f },
        { "the first of two value attributes counts",
          "<PARAMETERS><PARAM id=\"gateDepth\" value=\"20\" value=\"30\"/></PARAMETERS>", "gateDepth", 20.0f },
        { "a value as binary data is no number", "<PARAMETERS><PARAM id=\"gateDepth\" base64:value=\"4.AAAAAA\"/></PARAMETERS>",
          "gateDepth", 40.0f },
        { "beyond the range", "<PARAMETERS><PARAM id=\"inputGain\" value=\"1e30\"/></PARAMETERS>", "inputGain", 24.0f },
        { "beyond float", "<PARAMETERS><PARAM id=\"inputGain\" value=\"-1e300\"/></PARAMETERS>", "inputGain", -24.0f },
        { "off the steps", "<PARAMETERS><PARAM id=\"gateDepth\" value=\"20.004\"/></PARAMETERS>", "gateDepth", 20.0f },
        { "a switch between on and off", "<PARAMETERS><PARAM id=\"delayPingPong\" value=\"0.7\"/></PARAMETERS>",
          "delayPingPong", 1.0f },
        { "a root attribute given twice, as empty binary data",
          "<PARAMETERS base64:extra=\"0.\" base64:extra=\"0.\"><PARAM id=\"gateDepth\" value=\"20\"/></PARAMETERS>",
          "gateDepth", 20.0f },
        { "unknown children and attributes",
          "<PARAMETERS extra=\"1\"><OTHER id=\"x\"/><PARAM id=\"gateDepth\" value=\"20\" note=\"n\"><SUB/></PARAM></PARAMETERS>",
          "gateDepth", 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorFixture first;
        first.set ("gateDepth", 40.0f);
        first.set ("delayMix", 60.0f);
        const auto blob = blobOf (c.document);
        first.processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (first.get (c.id), c.expected);

        juce::MemoryBlock saved;
        first.processor.getStateInformation (saved);

        ProcessorFixture second;
        setEverything (second);
        second.processor.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (second.snapshot(), first.snapshot());

        juce::MemoryBlock savedAgain;
        second.processor.getStateInformation (savedAgain);
        EXPECT_EQ (savedAgain, saved);
    }
}

// A value is one number or none: JUCE's own reading would take "12abc" as 12 and "abc" as 0, and
// overflows its exponent on a long one.
TEST (State, TextThatIsNotOneNumberKeepsTheCurrentValue)
{
    for (const auto* text : { "abc", "12abc", "", "1e99999999999", "0x10", "1,5" })
    {
        SCOPED_TRACE (text);
        ProcessorFixture f;
        f.set ("gateDepth", 40.0f);
        const auto blob = blobOf (juce::String ("<PARAMETERS><PARAM id=\"gateDepth\" value=\"") + text + "\"/></PARAMETERS>");
        f.processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (f.get ("gateDepth"), 40.0f);
    }

    ProcessorFixture f;
    const auto blob = blobOf ("<PARAMETERS><PARAM id=\"gateDepth\" value=\" 12.5 \"/></PARAMETERS>");
    f.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (f.get ("gateDepth"), 12.5f) << "white space around a number is no matter";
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
// Off the message thread (host automation) a switch turned on leaves the other one to the message
// thread, which turns it off when it gets there: also when the first has been turned off again
// meanwhile, as the same changes one at a time on the message thread would have left them.
TEST (State, ASwitchTurnedOnByAnotherThreadTurnsTheOtherOffOnTheMessageThread)
{
    struct Case { const char* name; const char* turnOn; const char* other; bool offAgain; };
    const Case cases[] = {
        { "reverb on", "reverbEnabled", "shimmerEnabled", false },
        { "shimmer on", "shimmerEnabled", "reverbEnabled", false },
        { "reverb on and off again", "reverbEnabled", "shimmerEnabled", true },
        { "shimmer on and off again", "shimmerEnabled", "reverbEnabled", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorFixture f;
        f.set (c.other, 1.0f);
        test::dispatchPendingMessages();

        std::thread host ([&]
        {
            f.set (c.turnOn, 1.0f);

            if (c.offAgain)
                f.set (c.turnOn, 0.0f);
        });
        host.join();

        EXPECT_EQ (f.get (c.other), 1.0f) << "not yet: the message thread has not run";
        ASSERT_TRUE (test::dispatchMessagesUntil ([&] { return ! test::ProcessorTestAccess::spaceSwitchUpdatePending (f.processor); }));
        EXPECT_EQ (f.get (c.other), 0.0f);
        EXPECT_EQ (f.get (c.turnOn), c.offAgain ? 0.0f : 1.0f);
    }
}

// Automation rendering faster than real time on a worker thread: from the first block after a
// switch comes on only its space type runs, though the message thread has yet to turn the other
// switch off.
TEST (State, AutomationOnAWorkerThreadNeverRunsBothSpaceTypes)
{
    struct Case { const char* turnOn; const char* other; };
    const Case cases[] = { { "reverbEnabled", "shimmerEnabled" }, { "shimmerEnabled", "reverbEnabled" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.turnOn);
        ProcessorFixture f;
        f.set (c.other, 1.0f);
        f.prepare (48000.0, 256);
        test::dispatchPendingMessages();

        struct Running { bool reverb, shimmer; };
        std::vector<Running> blocks;

        std::thread render ([&]
        {
            juce::AudioBuffer<float> block (2, 256);

            for (int b = 0; b < 40; ++b)
            {
                if (b == 10)
                    f.set (c.turnOn, 1.0f);

                test::fillNoise (block, b);
                f.process (block);
                blocks.push_back ({ test::ProcessorTestAccess::reverb (f.processor).enabled,
                                    test::ProcessorTestAccess::shimmer (f.processor).enabled });
            }
        });
        render.join();

        ASSERT_EQ (f.get (c.other), 1.0f) << "the message thread has not run yet";
        const auto reverbTurnedOn = juce::String (c.turnOn) == "reverbEnabled";

        for (size_t b = 0; b < blocks.size(); ++b)
        {
            const auto turnedOnRuns = reverbTurnedOn ? blocks[b].reverb : blocks[b].shimmer;
            const auto otherRuns = reverbTurnedOn ? blocks[b].shimmer : blocks[b].reverb;
            EXPECT_EQ (turnedOnRuns, b >= 10) << "block " << b;
            EXPECT_EQ (otherRuns, b < 10) << "block " << b;
        }
    }
}
} // namespace velunor

#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace velunor
{
using test::ProcessorFixture;

// After prepareToPlay the audio thread must not touch the heap: every stage on, with the
// parameters moving between blocks so that every smoother and coefficient path runs, bypass
// switched on and off, and now and then a block longer than the host announced.
TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    struct Case { const char* name; int inputs, outputs; const char* space; };
    const Case cases[] = {
        { "stereo, reverb", 2, 2, "reverbEnabled" },
        { "stereo, shimmer", 2, 2, "shimmerEnabled" },
        { "mono, reverb", 1, 1, "reverbEnabled" },
        { "mono, shimmer", 1, 1, "shimmerEnabled" },
        { "mono in, stereo out, shimmer", 1, 2, "shimmerEnabled" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorFixture f;
        test::TestPlayHead head;
        head.bpm = 133.0;
        f.processor.setPlayHead (&head);

        for (const auto* id : { "gateEnabled", "gateAutoPan", "gateSineShape", "delayEnabled", "delayPingPong",
                                "delayTapeMode", c.space })
            f.set (id, 1.0f);

        f.prepare (48000.0, 512, c.inputs, c.outputs);

        juce::AudioBuffer<float> buffer (c.outputs, 1500);
        int allocations = 0;

        {
            test::ScopedAllocationCounter counter;

            for (int block = 0; block < 200; ++block)
            {
                test::fillNoise (buffer, block, 0.3f);

                // Shorter blocks than the maximum, and parameter moves, as a host would send them.
                const auto length = block % 3 == 0 ? 512 : block % 11 == 1 ? 1500 : 128 + block % 256;
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), c.outputs, length);

                if (block % 10 == 0)
                {
                    f.processor.apvts.getParameter ("delayTimeMs")->setValue ((float) (block % 7) / 7.0f);
                    f.processor.apvts.getParameter ("masterMix")->setValue ((float) (block % 5) / 5.0f);
                    f.processor.apvts.getParameter ("inputGain")->setValue ((float) (block % 4) / 4.0f);
                }

                // Bypass on and off again, once within a fade and once after it.
                if (const auto phase = block % 25; phase == 5 || phase == 12)
                    f.processor.getBypassParameter()->setValue (1.0f);
                else if (phase == 7 || phase == 20)
                    f.processor.getBypassParameter()->setValue (0.0f);

                f.process (view);
            }

            allocations = counter.count();
        }

        EXPECT_EQ (allocations, 0);
        f.processor.setPlayHead (nullptr);
    }
}

TEST (RealtimeSafety, TheCounterSeesAllocations)
{
    // The pointer itself is volatile, which keeps the compiler from removing the new and delete
    // pair as unused.
    static std::vector<int>* volatile escape = nullptr;
    test::ScopedAllocationCounter counter;
    escape = new std::vector<int> ((size_t) counter.count() + 100);
    const auto seen = counter.count();
    delete escape;
    // One allocation for the vector object and one for its elements.
    EXPECT_GE (seen, 2);
}
} // namespace velunor

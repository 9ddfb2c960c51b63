/*
 * Checks the stage order in its two forms, a three-letter text kept as a property of the
 * processor's state and an array of three stage indices. Texts are parsed directly and through the
 * state, then the setter's stored text is read back. Last, one thread rewrites the order while
 * another processes blocks and reads it.
 */
#include "core/StageOrder.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace velunor
{
using test::ProcessorFixture;

TEST (StageOrder, StoredTextsReadAsOrders)
{
    struct Case { const char* text; StageOrder expected; };
    // Letter position is array position, with G as 0, D as 1 and R as 2, so "DRG" gives 1, 2, 0. A
    // repeated, missing, extra, unknown or lower-case letter gives 0, 1, 2.
    const Case cases[] = {
        { "GDR", { 0, 1, 2 } }, { "DRG", { 1, 2, 0 } }, { "RGD", { 2, 0, 1 } }, { "RDG", { 2, 1, 0 } },
        { "GGR", { 0, 1, 2 } }, { "GD", { 0, 1, 2 } },  { "GDRX", { 0, 1, 2 } }, { "gdr", { 0, 1, 2 } },
        { "", { 0, 1, 2 } },    { "GDX", { 0, 1, 2 } },  { "DR ", { 0, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (parseStageOrder (c.text), c.expected) << c.text;

        ProcessorFixture f;
        f.processor.apvts.state.setProperty ("stageOrder", c.text, nullptr);
        EXPECT_EQ (f.processor.getStageOrder(), c.expected) << c.text;
    }

    // A property never set is a separate case from the empty text above.
    ProcessorFixture absent;
    EXPECT_FALSE (absent.processor.apvts.state.hasProperty ("stageOrder"));
    EXPECT_EQ (absent.processor.getStageOrder(), (StageOrder { 0, 1, 2 }));
}

TEST (StageOrder, SetStageOrderStoresLettersAndReadsBack)
{
    ProcessorFixture f;
    f.processor.setStageOrder ({ 1, 2, 0 });
    EXPECT_EQ (f.processor.apvts.state.getProperty ("stageOrder").toString(), "DRG");
    EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 1, 2, 0 }));

    // Entries are not validated on the way in; a repeat reads back as the default.
    f.processor.setStageOrder ({ 0, 0, 7 });
    // The out-of-range 7 is stored as R.
    EXPECT_EQ (f.processor.apvts.state.getProperty ("stageOrder").toString(), "GGR");
    EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 0, 1, 2 }));
}

TEST (StageOrder, AnOrderSetOnTheMessageThreadReachesTheAudioThreadWhole)
{
    ProcessorFixture f;
    f.prepare (48000.0, 64);

    const StageOrder orders[] = { { 0, 1, 2 }, { 2, 1, 0 }, { 1, 2, 0 }, { 2, 0, 1 } };
    std::atomic<bool> stop { false };
    std::atomic<int> invalid { 0 }, reads { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);

        while (! stop)
        {
            buffer.clear();
            f.process (buffer);
            const auto order = f.processor.getStageOrder();
            // Distinct non-negative entries that sum to 3 can only be 0, 1 and 2.
            const bool permutation = order[0] + order[1] + order[2] == 3 && order[0] != order[1]
                                     && order[1] != order[2] && order[0] != order[2];
            invalid += permutation ? 0 : 1;
            ++reads;
        }
    });

    for (int i = 0; i < 4000; ++i)
        f.processor.setStageOrder (orders[i % 4]);

    // The last order written is the one the next block sees.
    f.processor.setStageOrder ({ 2, 0, 1 });
    // Without this wait the writes could finish before the audio thread had checked anything.
    while (reads < 10)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_EQ (invalid, 0);
    EXPECT_EQ (f.processor.getStageOrder(), (StageOrder { 2, 0, 1 }));
}
} // namespace velunor

/*
 * Runs the whole processor as a host would and checks its output samples, input meter, bus layouts
 * and reported latency. Most signal tests follow one pattern: set parameters, prepare, read the
 * latency, then process a buffer that is longer by that latency, because the output lags the input
 * by that much. The order matters, since prepare fixes the latency and makes the gains start at
 * their set values, whereas a parameter set after prepare starts a ramp in the next block. With
 * the stages off, the expected output is simply the delayed input times the gains, which allows
 * tight or even exact comparisons.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace velunor
{
using test::fillNoise;
using test::ProcessorFixture;

namespace
{
    // Amplitude, not power, decibels: 6 dB gives 1.995, -3 dB gives 0.708 and 12 dB gives 3.981.
    float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

    void expectBuffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f)
    {
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), tolerance) << "channel " << ch << " sample " << i;
    }
} // namespace

TEST (ProcessorBlock, FixedAnswersToTheHost)
{
    ProcessorFixture f;
    auto& p = f.processor;
    EXPECT_EQ (p.getName(), "Velunor");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 12.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    // The host's bypass and the plugin's own "bypass" parameter must be one and the same object,
    // hence the comparison of pointers.
    EXPECT_EQ (p.getBypassParameter(), p.apvts.getParameter ("bypass"));
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorBlock, AcceptsMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // The accepted rows come down to mono or stereo in, with at least as many channels out: mono
    // may widen to stereo, but stereo is never folded down to mono. A disabled bus on either side
    // is refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::createLCR(), false },
    };

    ProcessorFixture f;

    for (const auto& c : cases)
    {
        // The layout is only queried, not applied, so one fixture serves all the cases. It needs
        // exactly one bus per direction, because JUCE turns down a layout whose bus counts differ
        // from the processor's.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (f.processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// A host may pass a longer block than it announced: it is processed as blocks of the announced
// size (and allocates nothing, which the real-time test checks).
TEST (ProcessorBlock, ABlockLongerThanPreparedSoundsAsThePreparedBlocksWould)
{
    ProcessorFixture longBlocks, preparedBlocks;

    // Both processors get identical settings and the same announced size of 256; only the way the
    // input is cut up differs.
    for (auto* f : { &longBlocks, &preparedBlocks })
    {
        for (const auto* id : { "gateEnabled", "delayEnabled", "shimmerEnabled" })
            f->set (id, 1.0f);

        f->set ("inputGain", 6.0f);
        f->set ("masterMix", 70.0f);
        f->prepare (48000.0, 256);
    }

    juce::AudioBuffer<float> input (2, 5 * 1000);
    fillNoise (input, 5);
    auto expected = input, output = input;

    longBlocks.render (output, 1000);

    // The same pieces: each 1000-sample block as 256, 256, 256 and 232.
    for (int start = 0; start < expected.getNumSamples(); start += 1000)
        for (int offset = 0; offset < 1000; offset += 256)
        {
            // This buffer refers to the samples of expected instead of copying them, so processing
            // a piece writes its result in place. jmin shortens the last piece of each block: at
            // offset 768 only 232 samples are left.
            juce::AudioBuffer<float> piece (expected.getArrayOfWritePointers(), 2, start + offset,
                                            juce::jmin (256, 1000 - offset));
            preparedBlocks.process (piece);
        }

    // Exact equality, with no tolerance: even a rounding difference between the two ways of
    // cutting the input fails.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
TEST (ProcessorBlock, MonoInputOnStereoOutputBecomesDualMonoAndOnlyTheInputIsMetered)
{
    ProcessorFixture f;
    f.prepare (48000.0, 256, 1, 2);

    // Long enough for the input to come out after the latency.
    const auto length = f.processor.getLatencySamples() + 256;
    juce::AudioBuffer<float> buffer (2, length);
    fillNoise (buffer, 2, 0.25f);
    buffer.setSample (1, 10, 0.99f); // not an input: must neither reach the output nor the meter
    f.process (buffer);

    // The noise stays within 0.25, so a meter that also read channel 1 would show the 0.99 planted
    // there.
    EXPECT_LE (f.processor.getInputPeakLevel(), 0.25f);
    // The last 256 samples hold the start of the input, delayed by the latency; this rules out a
    // silent output passing the equality check below.
    EXPECT_GT (buffer.getMagnitude (0, length - 256, 256), 0.1f);

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
}

TEST (ProcessorBlock, NoInputChannelsClearsTheBlockAndTheMeterFalls)
{
    // Our own layouts never disable the input, but a wrapper may still hand over a block
    // without input channels (a standalone program without an input device, say).
    struct InputlessProcessor : VelunorAudioProcessor
    {
        // The real check refuses a disabled input, so without this override the switch to 0 inputs
        // further down could not take effect.
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    } processor;

    juce::MidiBuffer midi;
    processor.setPlayConfigDetails (2, 2, 48000.0, 128);
    processor.prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> loud (2, 128);
    fillNoise (loud, 3, 1.0f);
    // Noise of amplitude 1 only comes close to full scale; one sample at exactly 1 gives the meter
    // a known starting point.
    loud.setSample (0, 0, 1.0f);
    processor.processBlock (loud, midi);
    ASSERT_FLOAT_EQ (processor.getInputPeakLevel(), 1.0f);

    // The layout changes without a second prepareToPlay, so the meter still holds 1 when the
    // inputless block arrives.
    processor.setPlayConfigDetails (0, 2, 48000.0, 128);
    ASSERT_EQ (processor.getTotalNumInputChannels(), 0);

    juce::AudioBuffer<float> buffer (2, 128);
    // The buffer starts out full of noise, so the silence expected below has to come from the
    // processor.
    fillNoise (buffer, 4);
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 0, 128), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 128), 0.0f);
    // One block without input lowers the held peak of 1 by the factor 0.86.
    EXPECT_FLOAT_EQ (processor.getInputPeakLevel(), 0.86f);
}

TEST (ProcessorBlock, EmptyBlockOnlyLowersTheMeter)
{
    ProcessorFixture f;
    f.prepare();

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    f.process (buffer);
    ASSERT_FLOAT_EQ (f.processor.getInputPeakLevel(), 0.5f);

    // The meter falls per call and not per sample: a block of zero samples still multiplies the
    // peak by 0.86, so 0.5 becomes 0.43 and then 0.3698.
    juce::AudioBuffer<float> empty (2, 0);
    f.process (empty);
    EXPECT_FLOAT_EQ (f.processor.getInputPeakLevel(), 0.5f * 0.86f);
    f.process (empty);
    EXPECT_FLOAT_EQ (f.processor.getInputPeakLevel(), 0.5f * 0.86f * 0.86f);
}

TEST (ProcessorBlock, MasterMixBlendsGainedDryAndStageOutputLinearly)
{
    // Both paths carry the shimmer engine's latency L: noise run through the prepared processor
    // in blocks of 512 comes out as the input times gain, L samples late.
    auto expectDelayedCopy = [] (ProcessorFixture& f, juce::int64 seed, float gain)
    {
        const auto latency = f.processor.getLatencySamples();
        // The extra latency samples let all 2048 samples of interest come out before the buffer
        // ends.
        juce::AudioBuffer<float> input (2, latency + 2048), output (2, latency + 2048);
        fillNoise (input, seed);

        for (int start = 0; start < input.getNumSamples(); start += 512)
        {
            const auto length = std::min (512, input.getNumSamples() - start);
            // The block points into output, so the result lands there while input stays untouched
            // as the reference.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, length);
            f.process (block);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), i < latency ? 0.0f : gain * input.getSample (ch, i - latency), 1e-6f)
                    << "channel " << ch << " sample " << i;
    };

    // At mix 0 only the dry path is heard and at 100 only the stage output. With all stages off
    // both must give the same delayed copy, scaled by 1.995 * 0.708, about 1.41.
    for (const auto mix : { 0.0f, 100.0f })
    {
        SCOPED_TRACE (mix);
        ProcessorFixture f;
        f.set ("inputGain", 6.0f);
        f.set ("outputGain", -3.0f);
        f.set ("masterMix", mix);
        f.prepare (48000.0, 512);
        expectDelayedCopy (f, 5, gainOf (6.0f) * gainOf (-3.0f));
    }

    // With the delay fully wet, the stage output is the echo only; at mix 0 none of it is heard.
    ProcessorFixture f;
    // A fully wet delay with high feedback makes the stage output very unlike the input, so any
    // leak into the dry signal would break the match.
    f.set ("masterMix", 0.0f);
    f.set ("delayEnabled", 1.0f);
    f.set ("delayMix", 100.0f);
    f.set ("delayFeedback", 90.0f);
    f.prepare (48000.0, 512);
    expectDelayedCopy (f, 10, 1.0f);
}

// The ramp is linear in gain, not in decibels: from 1 to 3.981 it passes 2.49 halfway, where a
// decibel ramp would be at 1.995.
TEST (ProcessorBlock, GainChangesRampLinearlyAndArriveWithin20ms)
{
    for (const auto* id : { "inputGain", "outputGain" })
    {
        SCOPED_TRACE (id);
        ProcessorFixture f;
        f.prepare (48000.0, 2048);
        const auto latency = f.processor.getLatencySamples();

        // Fill both latency lines with the steady input first, so only the ramp changes the output.
        auto steady = [] (int length)
        {
            juce::AudioBuffer<float> buffer (2, length);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.1f, length);
            return buffer;
        };

        auto primer = steady (latency);
        f.process (primer);
        // Changed only after the primer block, so the ramp starts at the first sample of the next
        // block.
        f.set (id, 12.0f);

        auto buffer = steady (latency + 2048);
        f.process (buffer);

        // The input gain acts before the latency lines, the output gain after them.
        const auto start = juce::String (id) == "inputGain" ? latency : 0;
        const auto target = 0.1f * gainOf (12.0f);
        const int rampLength = 960; // 20 ms at 48 kHz

        // Only the input gain case has samples before the ramp comes out; the last of them must
        // still carry the old gain.
        if (start > 0)
        {
            EXPECT_NEAR (buffer.getSample (0, start - 1), 0.1f, 1e-6f);
        }

        // The first sample already carries one step of the ramp, so 960 steps end at index 959.
        // That is why the check for the settled value below starts at rampLength - 1.
        EXPECT_GT (buffer.getSample (0, start), 0.1f);
        EXPECT_LT (buffer.getSample (0, start + rampLength / 2), target);

        for (int i = 1; i < rampLength; ++i)
            ASSERT_GT (buffer.getSample (0, start + i), buffer.getSample (0, start + i - 1)) << i;

        for (int i = rampLength - 1; i < 2048; ++i)
            ASSERT_NEAR (buffer.getSample (0, start + i), target, 1e-5f) << i;

        // Halfway through the ramp the gain is halfway between the two linear gains.
        EXPECT_NEAR (buffer.getSample (1, start + rampLength / 2 - 1), 0.1f * (1.0f + gainOf (12.0f)) / 2.0f, 1e-4f);
    }
}

TEST (ProcessorBlock, PrepareSnapsSmoothersToTheCurrentValues)
{
    ProcessorFixture f;
    // Set before prepare, so the smoothers have to start at these values. A 20 ms ramp from unity
    // would last 882 samples at 44.1 kHz and still be near 0.93 at the end of the 64 samples
    // checked.
    f.set ("inputGain", -24.0f);
    f.set ("masterMix", 0.0f);
    f.prepare (44100.0, 64);

    // The first block's samples come out after the latency, gained without a ramp.
    const auto latency = f.processor.getLatencySamples();
    // A constant input of 1 makes each output sample equal to the gain itself.
    juce::AudioBuffer<float> buffer (2, latency + 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, latency + 64);

    f.process (buffer);

    for (int i = latency; i < latency + 64; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.0630957f, 1e-6f);
}

TEST (ProcessorBlock, LatencyIsReportedAndBothPathsStayAligned)
{
    ProcessorFixture f;
    f.prepare (48000.0, 256);
    const auto latency = f.processor.getLatencySamples();
    EXPECT_GE (latency, 0);

    // An impulse comes out exactly `latency` samples later at every master mix.
    for (const auto mix : { 0.0f, 50.0f, 100.0f })
    {
        ProcessorFixture g;
        g.set ("masterMix", mix);
        g.prepare (48000.0, 256);

        const int length = latency + 64;
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        g.process (buffer);

        // At mix 50 each path contributes half of the impulse. Paths out of step would leave two
        // peaks of 0.5, and equal-power weights would give 1.414 instead of 1.
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), i == latency ? 1.0f : 0.0f, 1e-6f) << "mix " << mix << " sample " << i;
    }
}
TEST (ProcessorBlock, TheHostHearsOfTheLatencyOnlyWhenItChanges)
{
    struct LatencyListener : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // This callback also reports other kinds of change, so only those flagged as latency
            // changes count.
            changes += details.latencyChanged ? 1 : 0;
        }
    } listener;

    ProcessorFixture f;
    f.processor.addListener (&listener);

    // The first prepare moves the latency away from its initial 0, which counts as the first
    // change.
    f.prepare (48000.0, 512);
    EXPECT_EQ (listener.changes, 1);
    // The block size has no influence on the latency, so preparing again at the same rate must
    // stay silent; the new sample rate below does change it.
    f.prepare (48000.0, 256);
    EXPECT_EQ (listener.changes, 1);
    f.prepare (96000.0, 512);
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ (f.processor.getLatencySamples(), 3864);

    f.processor.removeListener (&listener);
}
} // namespace velunor

/*
 * Renders four synthetic stereo signals through a stage case twice, with the wide vector loops
 * allowed and then barred, and demands bit-equal results. The first render is then held to a
 * stored one, within a tolerance relative to the stored peak, or written out as the new stored one
 * when the environment asks for it. Inputs must therefore come out the same on each run, and
 * writeGolden and readGolden must agree on header order and byte layout.
 */
#include "dsp/VectorPath.h"
#include "support/StageCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

// Golden renders: fixed inputs through each stage alone and through the whole processor, stored
// from a straightforward implementation, so that a faster one is held to the same sound. Run
//     VELUNOR_GOLDEN_REGENERATE=1 <build>/tests/velunor_tests --gtest_filter='GoldenRender*'
// to write them again (only when the sound is meant to change).

namespace velunor
{
namespace
{
    using test::StageCase;

    // The stored renders hold for these values only: another renderLength fails the size check,
    // and another sampleRate changes the sweep and the transients themselves.
    constexpr double sampleRate = 48000.0;
    constexpr int renderLength = 24000; // half a second
    // The block limit given to makeStageCase, so no entry of blockSizes may exceed it.
    constexpr int maxBlockSize = 1024;

    // Host blocks of changing sizes, so that per-block work is checked at many boundaries.
    constexpr int blockSizes[] = { 256, 64, 1000, 17, 512, 1024, 333 };

    // An error this far below the render's peak is inaudible and far below any real change.
    constexpr double toleranceDb = -100.0;

    // A new signal also needs a case in signalName and makeSignal and a place in the test's list.
    enum class Signal
    {
        impulse,
        sweep,
        noiseBurst,
        transients
    };

    const char* signalName (Signal s)
    {
        switch (s)
        {
            case Signal::impulse: return "impulse";
            case Signal::sweep: return "sweep";
            case Signal::noiseBurst: return "noiseBurst";
            case Signal::transients: return "transients";
        }

        return "";
    }

    juce::AudioBuffer<float> makeSignal (Signal s)
    {
        juce::AudioBuffer<float> buffer (2, renderLength);
        // A new AudioBuffer holds undefined samples, and all signals but the sweep write only part
        // of it.
        buffer.clear();

        switch (s)
        {
            case Signal::impulse:
                // A different time and level on each side.
                buffer.setSample (0, 100, 1.0f);
                buffer.setSample (1, 1100, 0.7f);
                break;

            case Signal::sweep:
            {
                // Exponential, 30 Hz to 18 kHz over the render; the right side in quadrature.
                const auto k = std::log (18000.0 / 30.0) / (double) renderLength;

                for (int i = 0; i < renderLength; ++i)
                {
                    // The integral of a frequency growing as 30 * exp (k * i): at i = 24000 the
                    // exponential reaches 600, hence 18 kHz.
                    const auto phase = 2.0 * juce::MathConstants<double>::pi * 30.0 / sampleRate
                                       * (std::exp (k * i) - 1.0) / k;
                    buffer.setSample (0, i, (float) (0.5 * std::sin (phase)));
                    buffer.setSample (1, i, (float) (0.4 * std::cos (phase)));
                }

                break;
            }

            case Signal::noiseBurst:
            {
                // The fixed seed repeats the same noise on each run. The left side takes the first
                // 4800 draws, the right the next, so swapping the loops would change the input.
                // The silence after 100 ms exposes tails.
                juce::Random random (20240611);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 4800; ++i)
                        buffer.setSample (ch, i, 0.6f * (2.0f * random.nextFloat() - 1.0f));

                break;
            }

            case Signal::transients:
                // Decaying 800 Hz bursts every 62.5 ms, strong enough to fire the shimmer's detector.
                for (int start = 500; start < renderLength; start += 3000)
                    for (int i = 0; i < 240 && start + i < renderLength; ++i)
                    {
                        // Falls by a factor of e every 40 samples, so at the cut after 240 samples
                        // (5 ms) the envelope is down to about 0.0025 of its start.
                        const auto v = 0.9 * std::exp (-i / 40.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 800.0 * i / sampleRate);
                        buffer.setSample (0, start + i, (float) v);
                        buffer.setSample (1, start + i, (float) (0.8 * v));
                    }

                break;
        }

        return buffer;
    }

    // The input is not const only because the block views below need write pointers; each view
    // handed to the stage as input is const.
    juce::AudioBuffer<float> render (StageCase c, juce::AudioBuffer<float>& input)
    {
        const auto process = test::makeStageCase (c, sampleRate, maxBlockSize);
        juce::AudioBuffer<float> output (2, input.getNumSamples());

        for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
        {
            // The sizes repeat after 3206 samples. The last block takes what is left: 221 samples
            // rather than 512 for a render of 24000.
            const auto length = std::min (blockSizes[block % (int) std::size (blockSizes)], input.getNumSamples() - start);
            // Both views refer to the whole buffers' memory without copying, so what the stage
            // writes to out lands directly in output.
            const juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), 2, start, length);
            juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 2, start, length);
            process (in, out);
            start += length;
        }

        return output;
    }

    // Renaming a stage case or a signal makes the test look for another file.
    juce::File goldenFile (StageCase c, Signal s)
    {
        return juce::File (VELUNOR_GOLDEN_DIR).getChildFile (juce::String (test::stageCaseName (c)) + "." + signalName (s) + ".vgold");
    }

    // Stored as gzip of a small header and the channels' float32 samples with their bytes
    // grouped by significance (all lowest bytes first), which lets the exponents compress.
    constexpr juce::int32 fileMagic = 0x314c4756; // "VGL1"

    void writeGolden (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        const auto count = (size_t) audio.getNumChannels() * (size_t) audio.getNumSamples();
        juce::HeapBlock<juce::uint8> bytes (count * 4);

        for (int ch = 0, n = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i, ++n)
            {
                juce::uint32 bits;
                const auto value = audio.getSample (ch, i);
                std::memcpy (&bits, &value, 4);

                // Byte b of sample n goes to b * count + n, with n running on from the left
                // channel into the right. With count = 48000, a 1.0f (0x3f800000) at n = 100 puts
                // 0x80 at 96100 and 0x3f at 144100.
                for (size_t b = 0; b < 4; ++b)
                    bytes[b * count + (size_t) n] = (juce::uint8) (bits >> (8 * b));
            }

        // FileOutputStream appends to an existing file, which would leave the old render in front.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        // Declared after stream and so destroyed before it, which lets the compressor flush its
        // remainder while the file is still open.
        juce::GZIPCompressorOutputStream zipped (stream, 9);
        zipped.writeInt (fileMagic);
        zipped.writeInt (audio.getNumChannels());
        zipped.writeInt (audio.getNumSamples());
        zipped.write (bytes.get(), count * 4);
    }

    // Returns false for a file that is missing, has another magic number, has sizes out of range
    // or ends early; audio is resized only once all the bytes are in.
    bool readGolden (const juce::File& file, juce::AudioBuffer<float>& audio)
    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return false;

        juce::GZIPDecompressorInputStream zipped (stream);

        if (zipped.readInt() != fileMagic)
            return false;

        const auto channels = zipped.readInt();
        const auto samples = zipped.readInt();

        // Checked before the sizes are used for an allocation. The largest accepted, 2 x 240000
        // samples, takes 1920000 bytes, which fits the int that read expects.
        if (channels < 1 || channels > 2 || samples < 1 || samples > 10 * renderLength)
            return false;

        const auto count = (size_t) channels * (size_t) samples;
        juce::HeapBlock<juce::uint8> bytes (count * 4);

        if (zipped.read (bytes.get(), (int) (count * 4)) != (int) (count * 4))
            return false;

        audio.setSize (channels, samples);

        for (int ch = 0, n = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i, ++n)
            {
                juce::uint32 bits = 0;

                for (size_t b = 0; b < 4; ++b)
                    bits |= (juce::uint32) bytes[b * count + (size_t) n] << (8 * b);

                float value;
                std::memcpy (&value, &bits, 4);
                audio.setSample (ch, i, value);
            }

        return true;
    }

    // Only the exact value 1 counts; with anything else the test compares.
    bool regenerating()
    {
        const auto* flag = std::getenv ("VELUNOR_GOLDEN_REGENERATE");
        return flag != nullptr && juce::String (flag) == "1";
    }
} // namespace

class GoldenRender : public ::testing::TestWithParam<StageCase>
{
};

TEST_P (GoldenRender, MatchesTheStoredRenderSampleBySample)
{
    for (const auto signal : { Signal::impulse, Signal::sweep, Signal::noiseBurst, Signal::transients })
    {
        SCOPED_TRACE (signalName (signal));
        auto input = makeSignal (signal);
        const auto output = render (GetParam(), input);
        const auto file = goldenFile (GetParam(), signal);

        // The baseline versions of the vectorised loops give the very same samples.
        vectorPath::allowWide (false);
        const auto baseline = render (GetParam(), input);
        // Wide loops are allowed again before any ASSERT can leave the test early, so the setting
        // does not carry over into later tests.
        vectorPath::allowWide (true);

        // Compares bits, not values: 0.0 and -0.0 count as different, and NaNs with equal bits as
        // the same.
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (output.getReadPointer (ch), baseline.getReadPointer (ch),
                                    sizeof (float) * (size_t) output.getNumSamples()),
                       0)
                << "the vector paths differ on channel " << ch;

        // The vector path check above runs in this mode too; the comparison with a stored render
        // is skipped.
        if (regenerating())
        {
            writeGolden (file, output);
            continue;
        }

        juce::AudioBuffer<float> golden;
        // A failure here ends the test for this stage case, so its remaining signals go unchecked.
        ASSERT_TRUE (readGolden (file, golden)) << "missing or damaged: " << file.getFullPathName();
        ASSERT_EQ (golden.getNumChannels(), output.getNumChannels());
        // The loops below index output by golden's dimensions, so both must match first.
        ASSERT_EQ (golden.getNumSamples(), output.getNumSamples());

        float peak = 0.0f;

        for (int ch = 0; ch < golden.getNumChannels(); ++ch)
            peak = std::max (peak, golden.getMagnitude (ch, 0, golden.getNumSamples()));

        // -100 dB is a factor of 0.00001: a peak of 0.5 allows an error of 0.000005. A silent
        // golden allows none.
        const auto allowed = (double) peak * std::pow (10.0, toleranceDb / 20.0);
        double largest = 0.0;
        int worstChannel = 0, worstSample = 0;

        for (int ch = 0; ch < golden.getNumChannels(); ++ch)
            for (int i = 0; i < golden.getNumSamples(); ++i)
            {
                const auto error = std::abs ((double) output.getSample (ch, i) - (double) golden.getSample (ch, i));

                // A NaN never compares greater; count it as the worst error there is.
                if (error > largest || std::isnan (error))
                {
                    // Infinity exceeds any allowed error, so a single NaN fails the comparison.
                    largest = std::isnan (error) ? HUGE_VAL : error;
                    worstChannel = ch;
                    worstSample = i;
                }
            }

        // Zero error has no logarithm, so it is set apart. An error of 0.0000005 against a peak of
        // 0.5 reads as -120 dB.
        const auto errorDb = largest > 0.0 ? 20.0 * std::log10 (largest / (double) peak) : -HUGE_VAL;
        std::cout << "[golden] " << test::stageCaseName (GetParam()) << "." << signalName (signal) << ": peak " << peak
                  << ", largest error " << (largest > 0.0 ? juce::String (errorDb, 1) + " dB" : juce::String ("none (bit-identical)"))
                  << std::endl;

        EXPECT_LE (largest, allowed) << "channel " << worstChannel << ", sample " << worstSample << ": "
                                      << output.getSample (worstChannel, worstSample) << " instead of "
                                      << golden.getSample (worstChannel, worstSample) << " (" << errorDb << " dB re peak "
                                      << peak << ")";
    }
}

// Googletest needs these names to be unique and free of punctuation; they also begin the golden
// files' names.
INSTANTIATE_TEST_SUITE_P (Golden, GoldenRender, ::testing::ValuesIn (test::allStageCases()),
                          [] (const ::testing::TestParamInfo<StageCase>& param) { return std::string (test::stageCaseName (param.param)); });
} // namespace velunor

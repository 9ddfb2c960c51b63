#include "dsp/DelayStage.h"

#include "dsp/DspFunctions.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace velunor
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr float halfPi = 1.5707964f;

    // Written as "not above the minimum" so that a NaN time becomes the shortest one.
    double limitTime (double seconds, double minimum, double maximum) noexcept
    {
        return seconds > minimum ? std::min (seconds, maximum) : minimum;
    }
} // namespace

void DelayStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lineL.prepare (sampleRate, 8.0f);
    lineR.prepare (sampleRate, 8.0f);
    highCutL.sampleRate = highCutR.sampleRate = sampleRate;
    lowCutL.sampleRate = lowCutR.sampleRate = sampleRate;
    reset();
}

void DelayStage::reset()
{
    lineL.clear();
    lineR.clear();
    highCutL.z = highCutR.z = 0.0f;
    lowCutL.x1 = lowCutL.y1 = lowCutR.x1 = lowCutR.y1 = 0.0f;
    wowPhase = flutterPhase = 0.0;
    timeNeedsReset = true;
}

void DelayStage::process (juce::AudioBuffer<float>& buffer, double bpm)
{
    const auto numSamples = buffer.getNumSamples();

    if (! settings.enabled || buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    const auto target = limitTime (settings.sync ? divisionToSeconds (bpm > 0.0 ? bpm : 120.0, settings.divisionIndex,
                                                                      settings.divisionModifier)
                                                 : (double) settings.timeMs / 1000.0,
                                   0.001, 7.95);

    if (timeNeedsReset)
    {
        smoothedTimeL = smoothedTimeR = target;
        timeNeedsReset = false;
    }

    highCutL.setCutoff (settings.highCutHz);
    highCutR.setCutoff (settings.highCutHz);
    lowCutL.setCutoff (settings.lowCutHz);
    lowCutR.setCutoff (settings.lowCutHz);

    BlockValues v;
    v.target = target;
    v.glide = std::exp (-1.0 / (sampleRate * 0.05));
    v.wowIncrement = 0.6 / sampleRate;
    v.flutterIncrement = 5.5 / sampleRate;

    const auto m = juce::jlimit (0.0f, 1.0f, settings.mix);
    v.dryGain = m >= 1.0f ? 0.0f : std::cos (m * halfPi);
    v.wetGain = m <= 0.0f ? 0.0f : std::sin (m * halfPi);

    v.stereo = buffer.getNumChannels() >= 2;
    v.pingPong = settings.pingPong && v.stereo;
    v.tape = settings.tapeMode;
    v.modulated = v.tape && settings.wowFlutter > 0.0f;
    v.wowFlutter = (double) settings.wowFlutter;
    v.feedback = settings.feedback;
    // A negative saturation (out of the parameter's range) could make the drive 0 and the
    // feedback NaN; it counts as none.
    v.drive = 6.0f * std::max (settings.saturation, 0.0f) + 1.0f;
    v.inverseDrive = 1.0f / v.drive;

    auto* left = buffer.getWritePointer (0);
    auto* right = v.stereo ? buffer.getWritePointer (1) : nullptr;

    for (int start = 0; start < numSamples;)
    {
        const auto length = std::min (chunkLimit (v), numSamples - start);
        processChunk (left + start, right != nullptr ? right + start : nullptr, length, v);
        start += length;
    }
}

int DelayStage::chunkLimit (const BlockValues& v) const noexcept
{
    // The glide moves the time from where it is towards the target, never beyond; wow and
    // flutter take at most 0.5 % of it off, scaled by their depth. Sample j of a chunk reads
    // from at least ceil(delay) writes back, clear of the chunk's own writes while j + 2 is no
    // more than that; a sample's slack covers the rounding of the time to a delay.
    auto shortest = std::min (smoothedTimeL, v.target);

    if (v.modulated)
        shortest = std::max (0.0005, shortest * (1.0 - 0.005 * std::abs (v.wowFlutter)));

    const auto samples = sampleRate * shortest - 2.0;
    return samples >= 1.0 ? (int) std::min (samples, (double) maxChunk) : 1;
}

void DelayStage::processChunk (float* left, float* right, int numSamples, BlockValues v) noexcept
{
    std::array<float, maxChunk> delayL {}, delayR {};

    // The oscillators and the time in locals for the loop, which stores to none of them.
    auto smoothed = smoothedTimeL, wow = wowPhase, flutter = flutterPhase;
    auto wowOscillator = wowSine, flutterOscillator = flutterSine;

    for (size_t j = 0; j < (size_t) numSamples; ++j)
    {
        // Both times follow the same target with the same coefficient, so they are one value.
        smoothed = v.glide * smoothed + (1.0 - v.glide) * v.target;

        auto tL = smoothed, tR = smoothed;

        if (v.modulated)
        {
            // Wow swings the time by up to 0.4 %, flutter by up to 0.1 %; the right channel's
            // flutter runs a quarter cycle behind: sin(2 pi (phase + 1/4)) is the cosine.
            double flutterCosine;
            const auto wowShift = wowOscillator.next (wow, v.wowIncrement, twoPi) * 0.004 * tL;
            const auto flutterL = flutterOscillator.next (flutter, v.flutterIncrement, twoPi, &flutterCosine) * 0.001 * tL;
            const auto flutterR = flutterCosine * 0.001 * tL;
            tL = juce::jlimit (0.0005, 7.98, tL + (wowShift + flutterL) * v.wowFlutter);
            tR = juce::jlimit (0.0005, 7.98, tR + (wowShift + flutterR) * v.wowFlutter);
        }

        wow += v.wowIncrement;
        if (wow >= 1.0)
            wow -= 1.0;

        flutter += v.flutterIncrement;
        if (flutter >= 1.0)
            flutter -= 1.0;

        delayL[j] = (float) (sampleRate * tL);
        delayR[j] = (float) (sampleRate * tR);
    }

    smoothedTimeL = smoothedTimeR = smoothed;
    wowPhase = wow;
    flutterPhase = flutter;
    wowSine = wowOscillator;
    flutterSine = flutterOscillator;

    // Sample j reads as the line would with j more writes done (its write index wrapped as
    // theirs would leave it): none of them reaches its slots. Four samples at a time; the
    // arrays have room for a last partial vector.
    std::array<float, maxChunk> tapL, tapR;

    auto readAlong = [numSamples] (const FractionalDelayLine& line, const float* delays, float* taps)
    {
        for (int j = 0; j < numSamples; j += 4)
        {
            Floats4 d;
            std::memcpy (&d, delays + j, sizeof (d));
            auto writeIndex = Ints4 { 0, 1, 2, 3 } + (line.writeIndex + j);
            writeIndex -= (writeIndex >= line.size) & line.size;
            const auto t = line.read (d, writeIndex);
            std::memcpy (taps + j, &t, sizeof (t));
        }
    };

    readAlong (lineL, delayL.data(), tapL.data());

    if (v.stereo)
        readAlong (lineR, delayR.data(), tapR.data());
    else
        tapR = tapL;

    // Mono keeps the right filters running on the left tap, as they always have.
    std::array<float, maxChunk> fbL {}, fbR {};

    for (size_t j = 0; j < (size_t) numSamples; ++j)
    {
        fbL[j] = lowCutL.processSample (highCutL.processSample (tapL[j]));
        fbR[j] = lowCutR.processSample (highCutR.processSample (tapR[j]));
    }

    if (v.tape)
    {
        for (auto* fb : { fbL.data(), fbR.data() })
        {
            for (int j = 0; j < numSamples; j += 4)
            {
                Floats4 x;
                std::memcpy (&x, fb + j, sizeof (x)); // the arrays have room for a last partial vector
                x = fastTanh (v.drive * x) * v.inverseDrive;
                std::memcpy (fb + j, &x, sizeof (x));
            }
        }
    }

    // What goes into the lines; then the mix, which the writes cannot reach.
    std::array<float, maxChunk> writeL, writeR;

    for (size_t j = 0; j < (size_t) numSamples; ++j)
    {
        const auto inL = left[j];
        const auto inR = v.stereo ? right[j] : inL;

        if (v.pingPong)
        {
            // The input enters the left line only; each line feeds the other.
            writeL[j] = (inL + inR) * 0.5f + v.feedback * fbR[j];
            writeR[j] = v.feedback * fbL[j];
        }
        else
        {
            writeL[j] = inL + v.feedback * fbL[j];
            writeR[j] = inR + v.feedback * fbR[j];
        }
    }

    lineL.write (writeL.data(), numSamples);

    if (v.stereo)
        lineR.write (writeR.data(), numSamples);

    for (size_t j = 0; j < (size_t) numSamples; ++j)
        left[j] = left[j] * v.dryGain + tapL[j] * v.wetGain;

    if (v.stereo)
        for (size_t j = 0; j < (size_t) numSamples; ++j)
            right[j] = right[j] * v.dryGain + tapR[j] * v.wetGain;
}
} // namespace velunor

#include "dsp/DelayStage.h"

#include "dsp/DspFunctions.h"
#include "dsp/FastMath.h"

#include <cmath>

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

    const auto glide = std::exp (-1.0 / (sampleRate * 0.05));
    const auto wowIncrement = 0.6 / sampleRate;
    const auto flutterIncrement = 5.5 / sampleRate;

    const auto m = juce::jlimit (0.0f, 1.0f, settings.mix);
    const auto dryGain = m >= 1.0f ? 0.0f : std::cos (m * halfPi);
    const auto wetGain = m <= 0.0f ? 0.0f : std::sin (m * halfPi);

    const auto stereo = buffer.getNumChannels() >= 2;
    const auto pingPong = settings.pingPong && stereo;
    const auto tape = settings.tapeMode;
    const auto modulated = tape && settings.wowFlutter > 0.0f;
    const auto wowFlutter = (double) settings.wowFlutter;
    const auto feedback = settings.feedback;
    // A negative saturation (out of the parameter's range) could make the drive 0 and the
    // feedback NaN; it counts as none.
    const auto drive = 6.0f * std::max (settings.saturation, 0.0f) + 1.0f;
    const auto inverseDrive = 1.0f / drive;

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        // Both times follow the same target with the same coefficient, so they are one value.
        smoothedTimeL = glide * smoothedTimeL + (1.0 - glide) * target;
        smoothedTimeR = smoothedTimeL;

        auto tL = smoothedTimeL, tR = smoothedTimeR;

        if (modulated)
        {
            // Wow swings the time by up to 0.4 %, flutter by up to 0.1 %; the right channel's
            // flutter runs a quarter cycle behind: sin(2 pi (phase + 1/4)) is the cosine.
            double flutterCosine;
            const auto wow = wowSine.next (wowPhase, wowIncrement, twoPi) * 0.004 * tL;
            const auto flutterL = flutterSine.next (flutterPhase, flutterIncrement, twoPi, &flutterCosine) * 0.001 * tL;
            const auto flutterR = flutterCosine * 0.001 * tL;
            tL = juce::jlimit (0.0005, 7.98, tL + (wow + flutterL) * wowFlutter);
            tR = juce::jlimit (0.0005, 7.98, tR + (wow + flutterR) * wowFlutter);
        }

        wowPhase += wowIncrement;
        if (wowPhase >= 1.0)
            wowPhase -= 1.0;

        flutterPhase += flutterIncrement;
        if (flutterPhase >= 1.0)
            flutterPhase -= 1.0;

        const auto tapL = lineL.read ((float) (sampleRate * tL));
        const auto tapR = stereo ? lineR.read ((float) (sampleRate * tR)) : tapL;

        auto fbL = lowCutL.processSample (highCutL.processSample (tapL));
        auto fbR = lowCutR.processSample (highCutR.processSample (tapR));

        if (tape)
        {
            const auto saturated = fastTanh (Floats4 { drive * fbL, drive * fbR, 0.0f, 0.0f });
            fbL = saturated[0] * inverseDrive;
            fbR = saturated[1] * inverseDrive;
        }

        const auto inL = left[i];
        const auto inR = stereo ? right[i] : inL;

        if (pingPong)
        {
            // The input enters the left line only; each line feeds the other.
            lineL.write ((inL + inR) * 0.5f + feedback * fbR);
            lineR.write (feedback * fbL);
        }
        else
        {
            lineL.write (inL + feedback * fbL);

            if (stereo)
                lineR.write (inR + feedback * fbR);
        }

        left[i] = inL * dryGain + tapL * wetGain;

        if (stereo)
            right[i] = inR * dryGain + tapR * wetGain;
    }
}
} // namespace velunor

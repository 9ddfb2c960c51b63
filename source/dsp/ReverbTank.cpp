#include "dsp/VectorPath.h"

#include "dsp/ReverbTank.h"

#include "dsp/FastMath.h"

#include <cmath>
#include <limits>

namespace velunor
{
namespace
{
    // Mutually prime lengths in ms, and two sets of slow rates so that no two lines wander together.
    constexpr float lineDelayMs[ReverbTank::numLines] = { 29.7f, 31.3f, 34.9f, 37.1f, 39.7f, 41.3f, 44.1f, 47.9f,
                                                          50.1f, 53.3f, 56.3f, 59.9f, 63.7f, 67.1f, 70.3f, 73.7f };
    constexpr float lineRateA[ReverbTank::numLines] = { 0.13f, 0.19f, 0.11f, 0.27f, 0.17f, 0.23f, 0.29f, 0.15f,
                                                        0.21f, 0.31f, 0.14f, 0.26f, 0.18f, 0.33f, 0.22f, 0.28f };
    constexpr float lineRateB[ReverbTank::numLines] = { 0.031f, 0.047f, 0.026f, 0.059f, 0.038f, 0.052f, 0.029f, 0.044f,
                                                        0.061f, 0.034f, 0.048f, 0.024f, 0.056f, 0.041f, 0.033f, 0.053f };

    // Early reflections: time, gain and the angle that places each one between left (0) and right (pi/2).
    constexpr float earlyTapMs[ReverbTank::numEarlyTaps] = { 5.3f, 11.7f, 17.9f, 24.1f, 31.3f, 41.7f, 53.9f, 67.3f };
    constexpr float earlyGain[ReverbTank::numEarlyTaps] = { 0.62f, 0.55f, 0.5f, 0.44f, 0.38f, 0.3f, 0.24f, 0.18f };
    constexpr float earlyAngle[ReverbTank::numEarlyTaps] = { 0.31415924f, 1.2566371f, 0.51050878f, 1.0602876f,
                                                             0.15707962f, 1.4137167f, 0.62831855f, 0.94247788f };

    constexpr float maxDecayGain = 0.985f;
    constexpr float minDecaySeconds = 0.05f;
    constexpr float halfPi = 1.5707964f;
    constexpr float twoPi = 6.2831855f;
} // namespace

void ReverbTank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (int i = 0; i < numLines; ++i)
    {
        delayMs[(size_t) i] = lineDelayMs[i];
        rateA[(size_t) i] = lineRateA[i];
        rateB[(size_t) i] = lineRateB[i];
        incrementA[(size_t) i] = (double) rateA[(size_t) i] / sampleRate;
        incrementB[(size_t) i] = (double) rateB[(size_t) i] / sampleRate;

        lines[(size_t) i].prepare (sampleRate, 0.416f);
        dampingFilters[(size_t) i].sampleRate = sampleRate;
        dampingFilters[(size_t) i].z = 0.0f;
    }

    preDelayLine.prepare (sampleRate, 0.3f);

    for (int k = 0; k < numEarlyTaps; ++k)
    {
        erTapMs[(size_t) k] = earlyTapMs[k];
        erGain[(size_t) k] = earlyGain[k];
        erCos[(size_t) k] = std::cos (earlyAngle[k]);
        erSin[(size_t) k] = std::sin (earlyAngle[k]);
    }

    earlyLine.prepare (sampleRate, 0.12f);

    // A gentle cut of the low-mid build-up that a dense tail collects.
    for (auto* eq : { &eqL, &eqR })
    {
        eq->sampleRate = sampleRate;
        eq->x1 = eq->x2 = eq->y1 = eq->y2 = 0.0f;
        eq->setPeaking (295.0f, 2.0f, -6.0f);
    }

    lineValuesScale = std::numeric_limits<float>::quiet_NaN(); // none computed for this rate yet
    updateCoefficients();
    reset();
}

void ReverbTank::updateCoefficients()
{
    sizeScale = settings.size * 1.15f + 0.35f;
    preDelaySamples = (float) ((double) settings.preDelayMs * 0.001 * sampleRate);
    modDepthA = settings.modulation * 0.0038f * (float) sampleRate;
    modDepthB = settings.modulation * 0.0032f * (float) sampleRate;

    const auto cutoff = 18000.0f - 16800.0f * settings.damping;

    for (auto& filter : dampingFilters)
        filter.setCutoff (cutoff);
}

void ReverbTank::setParameters (const ReverbSettings& newSettings)
{
    settings = newSettings;
    updateCoefficients();
}

void ReverbTank::reset()
{
    for (int i = 0; i < numLines; ++i)
    {
        lines[(size_t) i].clear();
        dampingFilters[(size_t) i].z = 0.0f;

        // Spread each set of oscillators over the cycle so the lines never move in step.
        phaseA[(size_t) i] = (double) i / 16.0;
        phaseB[(size_t) i] = 0.618 * (double) i / 16.0;
    }

    preDelayLine.clear();
    earlyLine.clear();

    for (auto* eq : { &eqL, &eqR })
        eq->x1 = eq->x2 = eq->y1 = eq->y2 = 0.0f;
}

void ReverbTank::tick (float inL, float inR, float& outL, float& outR)
{
    processSample (inL, inR, sizeScale, preDelaySamples, modDepthA, modDepthB, outL, outR);
}

void ReverbTank::updateLineValues (float scale)
{
    const auto rate = (float) sampleRate;

    // Each line loses 60 dB over the decay time whatever its length; the cap keeps the loop
    // strictly stable.
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        nominalDelay[i] = delayMs[i] * 0.001f * rate * scale;
        const auto seconds = nominalDelay[i] / rate;
        decayGain[i] = std::min (maxDecayGain,
                                 std::pow (10.0f, -3.0f * seconds / std::max (settings.decaySeconds, minDecaySeconds)));
    }

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
        earlyDelay[k] = erTapMs[k] * 0.001f * rate * scale + 1.0f;

    lineValuesScale = scale;
    lineValuesDecaySeconds = settings.decaySeconds;
}

#if VELUNOR_HAS_WIDE_PATH
namespace
{
    VELUNOR_WIDE_TARGET void processSampleWide (ReverbTank& tank, float inL, float inR, float scale, float preDelay,
                                                float depthA, float depthB, float& outL, float& outR)
    {
        tank.processSampleBody (inL, inR, scale, preDelay, depthA, depthB, outL, outR);
    }
} // namespace
#endif

void ReverbTank::processSample (float inL, float inR, float scale, float preDelay, float depthA, float depthB,
                                float& outL, float& outR)
{
#if VELUNOR_HAS_WIDE_PATH
    if (vectorPath::wide())
        return processSampleWide (*this, inL, inR, scale, preDelay, depthA, depthB, outL, outR);
#endif

    processSampleBody (inL, inR, scale, preDelay, depthA, depthB, outL, outR);
}

VELUNOR_ALWAYS_INLINE void ReverbTank::processSampleBody (float inL, float inR, float scale, float preDelay, float depthA,
                                                          float depthB, float& outL, float& outR)
{
    // The lengths and decay gains follow the size and the decay time, which change only between
    // blocks; checked every sample, a new decay time is still heard at once.
    if (scale != lineValuesScale || settings.decaySeconds != lineValuesDecaySeconds)
        updateLineValues (scale);

    // Written first, so reading one further back gives exactly the pre-delay.
    preDelayLine.write ((inL + inR) * 0.5f);
    const auto pre = preDelayLine.read (preDelay + 1.0f);
    earlyLine.write (pre);

    // The oscillators first, as one loop over the lines that the compiler can vectorise.
    std::array<float, numLines> delays;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        const auto wander = depthB * (float) sine (twoPi * (float) phaseB[i]) + depthA * (float) sine (twoPi * (float) phaseA[i]);
        delays[i] = std::max (nominalDelay[i] + wander, 1.0f);

        phaseA[i] += incrementA[i];
        phaseB[i] += incrementB[i];
        phaseA[i] -= phaseA[i] >= 1.0 ? 1.0 : 0.0;
        phaseB[i] -= phaseB[i] >= 1.0 ? 1.0 : 0.0;
    }

    // The lines are prepared alike and written together, so they share one size and write
    // index and their reads are located in one more vector loop.
    const auto size = lines[0].size;
    const auto writeIndex = lines[0].writeIndex;
    std::array<int, numLines> older, newer;
    std::array<float, numLines> fraction;

    for (size_t i = 0; i < (size_t) numLines; ++i)
        FractionalDelayLine::locate (delays[i], size, writeIndex, older[i], newer[i], fraction[i]);

    std::array<float, numLines> reads;
    std::array<float, numLines> feedback;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        reads[i] = lines[i].interpolate (older[i], newer[i], fraction[i]);
        feedback[i] = decayGain[i] * dampingFilters[i].processSample (reads[i]);
    }

    // Householder reflection I - (2/16) * ones: energy-preserving and every line feeds every line.
    float sum = 0.0f;

    for (auto v : feedback)
        sum += v;

    const auto reflection = 0.125f * sum;

    // Every line was read above before any is written, so each delay is exactly its length.
    for (size_t i = 0; i < (size_t) numLines; ++i)
        lines[i].write (feedback[i] - reflection + 0.35f * pre);

    float left = 0.0f, right = 0.0f;

    for (size_t i = 0; i < (size_t) numLines; i += 2)
    {
        left += reads[i];
        right += reads[i + 1];
    }

    left *= 0.35f;
    right *= 0.35f;

    float earlyLeft = 0.0f, earlyRight = 0.0f;

    std::array<int, numEarlyTaps> earlyOlder, earlyNewer;
    std::array<float, numEarlyTaps> earlyFraction;

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
        FractionalDelayLine::locate (earlyDelay[k], earlyLine.size, earlyLine.writeIndex, earlyOlder[k], earlyNewer[k],
                                     earlyFraction[k]);

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        const auto e = erGain[k] * earlyLine.interpolate (earlyOlder[k], earlyNewer[k], earlyFraction[k]);
        earlyLeft += erCos[k] * e;
        earlyRight += erSin[k] * e;
    }

    outL = eqL.processSample (left + 0.5f * earlyLeft);
    outR = eqR.processSample (right + 0.5f * earlyRight);
}

void ReverbTank::process (juce::AudioBuffer<float>& buffer)
{
    if (! settings.enabled)
        return;

    const auto m = juce::jlimit (0.0f, 1.0f, settings.mix);
    const auto dryGain = m >= 1.0f ? 0.0f : std::cos (m * halfPi);
    const auto wetGain = m <= 0.0f ? 0.0f : std::sin (m * halfPi);
    const auto numSamples = buffer.getNumSamples();
    float outL = 0.0f, outR = 0.0f;

    if (buffer.getNumChannels() >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            tick (left[i], right[i], outL, outR);
            left[i] = left[i] * dryGain + outL * wetGain;
            right[i] = right[i] * dryGain + outR * wetGain;
        }
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* mono = buffer.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
        {
            tick (mono[i], mono[i], outL, outR);
            mono[i] = mono[i] * dryGain + outL * wetGain;
        }
    }
}
} // namespace velunor

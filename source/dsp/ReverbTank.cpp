#include "dsp/VectorPath.h"

#include "dsp/ReverbTank.h"

#include "dsp/FastMath.h"

#if VELUNOR_HAS_WIDE_PATH
    #include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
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

    }

    // Room for 0.416 s on every line, as a FractionalDelayLine would size it.
    lineCapacity = (int) std::ceil ((double) 0.416f * sampleRate) + 4;
    const auto ringLength = (int) juce::nextPowerOfTwo (lineCapacity + maxChunk);
    lineMask = ringLength - 1;
    lineSamples.assign ((size_t) (numLines * ringLength), 0.0f);
    damping.sampleRate = sampleRate;

    // Each anchor serves until its angle has moved 3e-3 radians: the series' first term left
    // out, x^6 / 720, is then below 1e-18.
    double fastestIncrement = 0.0;

    for (int i = 0; i < numLines; ++i)
        fastestIncrement = std::max ({ fastestIncrement, incrementA[(size_t) i], incrementB[(size_t) i] });

    anchorInterval = std::max (1, (int) (3.0e-3 / (6.283185307179586 * fastestIncrement)));

    preDelayLine.prepare (sampleRate, 0.3f);

    for (int k = 0; k < numEarlyTaps; ++k)
    {
        erTapMs[(size_t) k] = earlyTapMs[k];
        erGain[(size_t) k] = earlyGain[k];
        erCos[(size_t) k] = std::cos (earlyAngle[k]);
        erSin[(size_t) k] = std::sin (earlyAngle[k]);
    }

    earlySize = (int) std::ceil ((double) 0.12f * sampleRate) + 4;
    earlySamples.assign ((size_t) (2 * earlySize), 0.0f);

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

    damping.setCutoff (18000.0f - 16800.0f * settings.damping);
}

void ReverbTank::setParameters (const ReverbSettings& newSettings)
{
    settings = newSettings;
    updateCoefficients();
}

void ReverbTank::reset()
{
    std::fill (lineSamples.begin(), lineSamples.end(), 0.0f);
    lineWriteIndex = 0;
    dampingState.fill (0.0f);
    samplesToAnchor = 0; // the phases below are new

    for (int i = 0; i < numLines; ++i)
    {
        // Spread each set of oscillators over the cycle so the lines never move in step.
        phaseA[(size_t) i] = (double) i / 16.0;
        phaseB[(size_t) i] = 0.618 * (double) i / 16.0;
    }

    preDelayLine.clear();
    std::fill (earlySamples.begin(), earlySamples.end(), 0.0f);
    earlyWriteIndex = 0;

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
    shortestNominalDelay = std::numeric_limits<float>::max();

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        nominalDelay[i] = delayMs[i] * 0.001f * rate * scale;
        shortestNominalDelay = std::min (shortestNominalDelay, nominalDelay[i]);
        const auto seconds = nominalDelay[i] / rate;
        decayGain[i] = std::min (maxDecayGain,
                                 std::pow (10.0f, -3.0f * seconds / std::max (settings.decaySeconds, minDecaySeconds)));
    }

    earlyChunkLimit = maxChunk;

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        earlyDelay[k] = erTapMs[k] * 0.001f * rate * scale + 1.0f;
        FractionalDelayLine::split (earlyDelay[k], earlySize, earlyBack[k], earlyFraction[k]);

        // Sample j of a chunk reads the slots j + 1 - back and j + 2 - back after the chunk's
        // start (modulo the ring): before its own write for back >= 2, and clear of the later
        // samples' writes while the chunk is no longer than earlySize - back + 1.
        earlyChunkLimit = std::min (earlyChunkLimit, earlyBack[k] >= 2 ? earlySize - earlyBack[k] + 1 : 1);
    }

    earlyChunkLimit = std::max (earlyChunkLimit, 1);

    lineValuesScale = scale;
    lineValuesDecaySeconds = settings.decaySeconds;
}

void ReverbTank::anchorSines()
{
    for (auto* sines : { &sinesA, &sinesB })
    {
        const auto& phase = sines == &sinesA ? phaseA : phaseB;

        for (size_t i = 0; i < (size_t) numLines; ++i)
        {
            const auto x = (double) (twoPi * (float) phase[i]);
            const auto s = sine (x);
            const auto c = cosine (x);
            sines->anchorAngle[i] = x;
            sines->taylor[0][i] = s;
            sines->taylor[1][i] = c;
            sines->taylor[2][i] = s * (-1.0 / 2.0);
            sines->taylor[3][i] = c * (-1.0 / 6.0);
            sines->taylor[4][i] = s * (1.0 / 24.0);
            sines->taylor[5][i] = c * (1.0 / 120.0);
        }
    }
}

namespace
{
    // sin x for an oscillator's angle x (in [0, 2 pi] as its phase goes round) from the series
    // about its anchor. Within about 2e-16 of the exact sine, as close as the full evaluation,
    // so that rounded to float it is the same value; at the anchor itself it is that value.
    VELUNOR_ALWAYS_INLINE double oscillatorSine (const ReverbTank::OscillatorSines& sines, size_t i, double x) noexcept
    {
        constexpr double pi = 3.141592653589793;
        auto h = x - sines.anchorAngle[i];
        h += h < -pi ? 2.0 * pi : 0.0; // the phase wrapped since the anchor

        auto p = sines.taylor[5][i];
        p = p * h + sines.taylor[4][i];
        p = p * h + sines.taylor[3][i];
        p = p * h + sines.taylor[2][i];
        p = p * h + sines.taylor[1][i];
        return p * h + sines.taylor[0][i];
    }
} // namespace

#if VELUNOR_HAS_WIDE_PATH
namespace
{
    // The lines' interpolated reads, eight at a time from the slots' offsets into the rings:
    // the compiler would fetch each sample on its own.
    VELUNOR_WIDE_TARGET void gatherReads (const float* ring, const int* older, const int* newer, const float* fraction,
                                          float* reads, int count) noexcept
    {
        for (int i = 0; i < count; i += 8)
        {
            __m256i olderSlots, newerSlots;
            std::memcpy (&olderSlots, older + i, sizeof (olderSlots));
            std::memcpy (&newerSlots, newer + i, sizeof (newerSlots));
            const auto o = _mm256_i32gather_ps (ring, olderSlots, 4);
            const auto n = _mm256_i32gather_ps (ring, newerSlots, 4);
            _mm256_storeu_ps (reads + i, _mm256_add_ps (o, _mm256_mul_ps (_mm256_loadu_ps (fraction + i), _mm256_sub_ps (n, o))));
        }
    }

    VELUNOR_WIDE_TARGET void processChunkWide (ReverbTank& tank, const float* inL, const float* inR, float* outL,
                                               float* outR, int numSamples, float preDelay, float depthA, float depthB)
    {
        tank.processChunk (inL, inR, outL, outR, numSamples, preDelay, depthA, depthB, true);
    }

    VELUNOR_WIDE_TARGET void mixBlockWide (ReverbTank& tank, float* left, float* right, int numSamples, float dryGain,
                                           float wetGain)
    {
        tank.mixBlock (left, right, numSamples, dryGain, wetGain, true);
    }
} // namespace
#endif

void ReverbTank::processSample (float inL, float inR, float scale, float preDelay, float depthA, float depthB,
                                float& outL, float& outR)
{
    // The lengths and decay gains follow the size and the decay time, which change only between
    // blocks; checked every sample, a new decay time is still heard at once.
    if (scale != lineValuesScale || settings.decaySeconds != lineValuesDecaySeconds)
        updateLineValues (scale);

#if VELUNOR_HAS_WIDE_PATH
    if (vectorPath::wide())
        return processChunkWide (*this, &inL, &inR, &outL, &outR, 1, preDelay, depthA, depthB);
#endif

    processChunk (&inL, &inR, &outL, &outR, 1, preDelay, depthA, depthB, false);
}

VELUNOR_ALWAYS_INLINE void ReverbTank::processChunk (const float* inL, const float* inR, float* outL, float* outR,
                                                     int numSamples, float preDelay, float depthA, float depthB,
                                                     bool wide)
{
    jassert (numSamples <= chunkLimit (depthA, depthB));
    std::array<float, maxChunk> pre;

    for (int j = 0; j < numSamples; ++j)
    {
        // Written first, so reading one further back gives exactly the pre-delay.
        preDelayLine.write ((inL[j] + inR[j]) * 0.5f);
        pre[(size_t) j] = preDelayLine.read (preDelay + 1.0f);

        earlySamples[(size_t) earlyWriteIndex] = pre[(size_t) j];
        earlySamples[(size_t) (earlyWriteIndex + earlySize)] = pre[(size_t) j];
        earlyWriteIndex = earlyWriteIndex + 1 < earlySize ? earlyWriteIndex + 1 : 0;
    }

    // Each tap along the chunk: its slots follow one another in the doubled ring. The sums over
    // the taps keep their order for every sample.
    std::array<float, maxChunk> earlyLeft {}, earlyRight {};
    const auto chunkStart = earlyWriteIndex - numSamples + (earlyWriteIndex < numSamples ? earlySize : 0);

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        // Sample j's reads, once it is written: back slots before the write index that follows it.
        auto first = chunkStart + 1 - earlyBack[k];
        first += first < 0 ? earlySize : 0;
        const auto* older = earlySamples.data() + first;
        const auto* newer = older + 1;
        const auto fraction = earlyFraction[k];
        const auto gain = erGain[k], toLeft = erCos[k], toRight = erSin[k];

        for (int j = 0; j < numSamples; ++j)
        {
            const auto e = gain * (older[j] + fraction * (newer[j] - older[j]));
            earlyLeft[(size_t) j] += toLeft * e;
            earlyRight[(size_t) j] += toRight * e;
        }
    }

    std::array<float, maxChunk> left, right;
    processLines (pre.data(), numSamples, depthA, depthB, left.data(), right.data(), wide);

    for (size_t j = 0; j < (size_t) numSamples; ++j)
    {
        outL[j] = eqL.processSample (left[j] + 0.5f * earlyLeft[j]);
        outR[j] = eqR.processSample (right[j] + 0.5f * earlyRight[j]);
    }
}

VELUNOR_ALWAYS_INLINE void ReverbTank::processLines (const float* pre, int numSamples, float depthA, float depthB,
                                                     float* left, float* right, bool wide)
{
    // Sample by sample, the oscillators and where each line's read falls: the two slots around
    // it, counted from the start of the rings. Each is one loop over the lines that the
    // compiler can vectorise.
    using LineValues = std::array<float, numLines>;
    using LineSlots = std::array<int, numLines>;
    std::array<LineSlots, maxChunk> older, newer;
    std::array<LineValues, maxChunk> fraction;
    const auto writeStart = lineWriteIndex;

    for (size_t j = 0; j < (size_t) numSamples; ++j)
    {
        if (--samplesToAnchor < 0)
        {
            anchorSines();
            samplesToAnchor = anchorInterval - 1;
        }

        // The sines are of the float angles, rounded to float: the reads they modulate turn a
        // one-ulp change of a sine into a measurable change of the output.
        for (size_t i = 0; i < (size_t) numLines; ++i)
        {
            const auto sinB = (float) oscillatorSine (sinesB, i, (double) (twoPi * (float) phaseB[i]));
            const auto sinA = (float) oscillatorSine (sinesA, i, (double) (twoPi * (float) phaseA[i]));
            lineDelays[i] = std::max (nominalDelay[i] + (depthB * sinB + depthA * sinA), 1.0f);

            phaseA[i] += incrementA[i];
            phaseB[i] += incrementB[i];
            phaseA[i] -= phaseA[i] >= 1.0 ? 1.0 : 0.0;
            phaseB[i] -= phaseB[i] >= 1.0 ? 1.0 : 0.0;
        }

        const auto writeIndex = writeStart + (int) j;

        for (size_t i = 0; i < (size_t) numLines; ++i)
        {
            int back;
            FractionalDelayLine::split (lineDelays[i], lineCapacity, back, fraction[j][i]);
            older[j][i] = ((writeIndex - back) & lineMask) * numLines + (int) i;
            newer[j][i] = ((writeIndex - back + 1) & lineMask) * numLines + (int) i;
        }
    }

    // No read of the chunk reaches a slot that the chunk writes (chunkLimit), so all of them
    // can come first, independent of one another.
    const auto* ring = lineSamples.data();
    std::array<LineValues, maxChunk> reads;

    // The reads move along the rings a slot per sample, far behind the writes: fetched ahead,
    // part of the next chunks' slots are in the cache when their reads come.
    for (size_t i = 0; i < (size_t) numLines; ++i)
        __builtin_prefetch (ring + older[0][i] + 2 * maxChunk * numLines);

#if ! VELUNOR_HAS_WIDE_PATH
    juce::ignoreUnused (wide);
#else
    if (wide)
        gatherReads (ring, older[0].data(), newer[0].data(), fraction[0].data(), reads[0].data(), numSamples * numLines);
    else
#endif
        for (size_t j = 0; j < (size_t) numSamples; ++j)
            for (size_t i = 0; i < (size_t) numLines; ++i)
                reads[j][i] = ring[older[j][i]] + fraction[j][i] * (ring[newer[j][i]] - ring[older[j][i]]);

    // In vectors of four lines, held locally for the chunk: as arrays of members the compiler
    // takes them apart into single values and never vectorises the filters.
    constexpr size_t groups = (size_t) numLines / 4;
    std::array<Floats4, groups> state, gains, fromRing;
    std::memcpy (state.data(), dampingState.data(), sizeof (state));
    std::memcpy (gains.data(), decayGain.data(), sizeof (gains));
    const auto a0 = damping.a0, b1 = damping.b1;

    for (size_t j = 0; j < (size_t) numSamples; ++j)
    {
        std::memcpy (fromRing.data(), reads[j].data(), sizeof (fromRing));
        std::array<Floats4, groups> feedback;

        for (size_t g = 0; g < groups; ++g)
        {
            const auto damped = a0 * fromRing[g] + b1 * state[g];
            state[g] = damped;
            feedback[g] = gains[g] * damped;
        }

        // Householder reflection I - (2/16) * ones: energy-preserving and every line feeds every line.
        float sum = 0.0f;

        for (size_t i = 0; i < (size_t) numLines; ++i)
            sum += feedback[i / 4][i % 4];

        const auto reflection = 0.125f * sum;
        std::array<Floats4, groups> written;

        for (size_t g = 0; g < groups; ++g)
            written[g] = feedback[g] - reflection + 0.35f * pre[j];

        std::memcpy (lineSamples.data() + ((writeStart + (int) j) & lineMask) * numLines, written.data(), sizeof (written));

        float l = 0.0f, r = 0.0f;

        for (size_t i = 0; i < (size_t) numLines; i += 2)
        {
            l += reads[j][i];
            r += reads[j][i + 1];
        }

        left[j] = l * 0.35f;
        right[j] = r * 0.35f;
    }

    std::memcpy (dampingState.data(), state.data(), sizeof (state));
    lineWriteIndex = (writeStart + numSamples) & lineMask;
}

int ReverbTank::chunkLimit (float depthA, float depthB) const noexcept
{
    // A read of the lines stays clear of the chunk's own writes while the chunk is shorter than
    // the line: the oscillators move a line by at most the two depths, and a sample more covers
    // the rounding of the sum.
    const auto shortest = shortestNominalDelay - std::abs (depthA) - std::abs (depthB) - 2.0f;
    const auto lineLimit = shortest >= 1.0f ? (int) std::min (shortest, (float) maxChunk) : 1;
    return std::min ({ maxChunk, earlyChunkLimit, lineLimit });
}

VELUNOR_ALWAYS_INLINE void ReverbTank::mixBlock (float* left, float* right, int numSamples, float dryGain, float wetGain,
                                                 bool wide)
{
    const auto* inR = right != nullptr ? right : left;
    std::array<float, maxChunk> wetL, wetR;

    for (int start = 0; start < numSamples;)
    {
        const auto length = std::min (chunkLimit (modDepthA, modDepthB), numSamples - start);
        processChunk (left + start, inR + start, wetL.data(), wetR.data(), length, preDelaySamples, modDepthA, modDepthB,
                      wide);

        for (int j = 0; j < length; ++j)
        {
            left[start + j] = left[start + j] * dryGain + wetL[(size_t) j] * wetGain;

            if (right != nullptr)
                right[start + j] = right[start + j] * dryGain + wetR[(size_t) j] * wetGain;
        }

        start += length;
    }
}

void ReverbTank::process (juce::AudioBuffer<float>& buffer)
{
    if (! settings.enabled || buffer.getNumChannels() < 1)
        return;

    const auto m = juce::jlimit (0.0f, 1.0f, settings.mix);
    const auto dryGain = m >= 1.0f ? 0.0f : std::cos (m * halfPi);
    const auto wetGain = m <= 0.0f ? 0.0f : std::sin (m * halfPi);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;

    // The size and the decay time hold for the whole block.
    if (sizeScale != lineValuesScale || settings.decaySeconds != lineValuesDecaySeconds)
        updateLineValues (sizeScale);

#if VELUNOR_HAS_WIDE_PATH
    if (vectorPath::wide())
        return mixBlockWide (*this, left, right, buffer.getNumSamples(), dryGain, wetGain);
#endif

    mixBlock (left, right, buffer.getNumSamples(), dryGain, wetGain, false);
}
} // namespace velunor

/*
 * Turns an input block into a wet-only shimmer: the main tank's output is fed back through
 * diffusers and pitch-shifting voices and returns to the tank together with the softened input.
 * prepare sets rates, delays and coefficients and ends in reset; process then reads the settings
 * once per block and works in short runs. In a run a first loop reads the tank ahead and derives
 * the feedback, the voices and the octave cascade take the whole run one after another, and a last
 * loop blends, writes the tank's input and makes the output. A second tank, fed by the diffused
 * feedback and the cascade, adds an air layer that swells with the glow, a slow measure of how
 * steadily the main tank sounds.
 */
#include "dsp/VectorPath.h"

#include "dsp/ShimmerEngine.h"

#include "dsp/DspFunctions.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace velunor
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // The main banks: octave up and its 7-cent neighbour, octave down and its neighbour, then
    // the 3rd, 5th, 7th and 9th harmonics. The two sides differ in window, LFO rate and phase.
    constexpr double voiceRatio[8] = { 2.0, 2.0081154, 0.5, 0.4979793491947724, 3.0, 5.0, 7.0, 9.0 };
    // Factors on windowBase, which is 70 ms. The largest on the left, 1.15, also fixes the latency
    // that prepare reports, so a change here can move it.
    constexpr float voiceWindowL[8] = { 0.97f, 1.03f, 1.05f, 0.95f, 1.09f, 0.91f, 1.15f, 0.87f };
    constexpr float voiceWindowR[8] = { 1.03f, 0.97f, 0.95f, 1.05f, 0.93f, 1.11f, 0.89f, 1.13f };
    constexpr float voiceVibrato[8] = { 0.0016f, 0.0016f, 0.0017f, 0.0017f, 0.0019f, 0.0019f, 0.0022f, 0.0022f };
    constexpr float voiceRateL[8] = { 0.19f, 0.23f, 0.15f, 0.27f, 0.13f, 0.29f, 0.11f, 0.31f };
    constexpr float voiceRateR[8] = { 0.21f, 0.25f, 0.17f, 0.29f, 0.15f, 0.31f, 0.13f, 0.33f };
    constexpr double voicePhaseL[8] = { 0.3, 1.7, 2.1, 4.3, 2.6, 3.9, 4.7, 5.5 };
    constexpr double voicePhaseR[8] = { 1.1, 2.4, 3.5, 0.9, 3.3, 4.5, 5.3, 0.6 };

    // Every cascade pair plays an octave minus and plus 7 cents.
    constexpr double cascadeRatio[2] = { 1.9919173967790895, 2.0081154 };

    // Values for one cascade pair. Voice j of the pair takes its own window factor, while rate,
    // phase and seed are the start value plus j steps: 1L gives its voices the rates 0.103 and
    // 0.177, the phases 0.8 and 2.9 and the seeds 1686833 and 1752370.
    struct CascadeSetup
    {
        float windowFactor[2];
        float rate, rateStep;
        double phase, phaseStep;
        juce::int64 seed, seedStep;
    };

    // The rows must stay in the order of the cascades array in prepare, which pairs them by index
    // alone.
    constexpr CascadeSetup cascadeSetup[6] = {
        { { 0.84f, 1.16f }, 0.103f, 0.074f, 0.8, 2.1, 1686833, 65537 },  // 1L
        { { 1.12f, 0.88f }, 0.127f, 0.068f, 2.0, 1.7, 5416167, 99991 },  // 1R
        { { 0.77f, 1.23f }, 0.071f, 0.083f, 1.4, 2.3, 2917365, 131071 }, // 2L
        { { 1.20f, 0.80f }, 0.091f, 0.079f, 2.7, 1.9, 6869527, 524287 }, // 2R
        { { 0.68f, 1.31f }, 0.059f, 0.091f, 3.6, 1.3, 5118615, 262147 }, // 3L
        { { 1.27f, 0.73f }, 0.083f, 0.067f, 0.5, 2.8, 8232019, 393241 }, // 3R
    };

    // Feedback diffusers: the right side's delays are 1.3 ms longer than the left's.
    constexpr float diffuserDelayMsL[8] = { 1.9f, 2.7f, 3.4f, 4.1f, 4.8f, 5.5f, 6.2f, 6.9f };
    constexpr float diffuserRateL[8] = { 0.17f, 0.23f, 0.29f, 0.37f, 0.14f, 0.21f, 0.26f, 0.33f };
    constexpr float diffuserRateR[8] = { 0.19f, 0.26f, 0.33f, 0.41f, 0.16f, 0.24f, 0.31f, 0.36f };

    // In seconds, unlike the feedback diffusers' delays, which are in milliseconds. The longest,
    // 14.1 ms, has to fit the 50 ms line that setUpAllpass allocates.
    constexpr float airDiffuserDelayL[4] = { 0.0031f, 0.0057f, 0.0089f, 0.0127f };
    constexpr float airDiffuserDelayR[4] = { 0.0043f, 0.0069f, 0.0103f, 0.0141f };
    constexpr float airDiffuserRate[4] = { 0.061f, 0.083f, 0.047f, 0.097f };

    constexpr float airEqFrequency[4] = { 880.0f, 1450.0f, 2200.0f, 3300.0f };

    constexpr float tapDelaySecondsL[4] = { 0.029f, 0.0477f, 0.0793f, 0.1217f };
    constexpr float tapDelaySecondsR[4] = { 0.0341f, 0.0539f, 0.0869f, 0.1321f };
    // How far each tap sweeps to either side. The longest tap reaches 0.1321 + 0.0032 = 0.1353 s,
    // within the 0.2 s given to the tap lines.
    constexpr float tapModSeconds[4] = { 0.0007f, 0.0013f, 0.0021f, 0.0032f };
    // The four gains add up to 1.
    constexpr float tapGain[4] = { 0.34f, 0.27f, 0.22f, 0.17f };

    // Phase step for an LFO in radians: 0.071 Hz at 48 kHz gives about 9.3e-6 per sample.
    double radiansPerSample (float hz, double sampleRate)
    {
        return twoPi * (double) hz / sampleRate;
    }

    // One step of a sine oscillator whose phase wraps once it reaches a full cycle.
    VELUNOR_ALWAYS_INLINE float nextSine (double& phase, double increment, RotatingSine& rotation)
    {
        // The rotation expects exactly phase + increment at its next call, so the addition below
        // must stay the same one, and each oscillator needs a RotatingSine of its own. The wrap
        // breaks that expectation on purpose: it forces a restart with full sines, so rounding
        // errors gather over one cycle at most.
        const auto s = (float) rotation.next (phase, increment);
        phase += increment;

        // One subtraction is enough because the increments are far smaller than a cycle.
        if (phase >= twoPi)
            phase -= twoPi;

        return s;
    }

    // baseDelay is in samples, rateHz in hertz and phase in radians. The gain is only a starting
    // value, since processBody sets it anew for both kinds of diffuser. modDepth is left alone:
    // prepare sets it for the feedback diffusers and processBody for the air diffusers.
    void setUpAllpass (ModulatedAllpass& allpass, double sampleRate, float baseDelay, float gain, float rateHz,
                       double phase)
    {
        allpass.line.prepare (sampleRate, 0.05f);
        allpass.baseDelay = baseDelay;
        allpass.gain = gain;
        allpass.lfoPhase = phase;
        allpass.lfoIncrement = radiansPerSample (rateHz, sampleRate);
    }

    // Pulls down a low end that has built up for seconds, by at most 48 dB.
    VELUNOR_ALWAYS_INLINE float lowBandLimiterGain (OnePoleLowpass& lowpassL, OnePoleLowpass& lowpassR, EnvelopeFollower& envelope,
                              float left, float right)
    {
        // The lowpassed signals are only measured. The caller multiplies the full-band left and
        // right by the one gain returned here, so the whole signal drops and the balance between
        // the sides stays as it was.
        const auto lowL = lowpassL.processSample (left);
        const auto lowR = lowpassR.processSample (right);
        const auto e = envelope.processSample (0.5f * (std::abs (lowL) + std::abs (lowR)));
        // No cut up to an envelope of 0.02, then 200 dB per unit: 0.05 gives 0.03 x 200 = 6 dB,
        // about half the level, and from 0.26 on the 48 dB cap holds.
        const auto cut = std::min (std::max (e - 0.02f, 0.0f) * 200.0f, 48.0f);
        return cut > 0.0f ? fastDecibelsToGain (-cut) : 1.0f;
    }

    // The engine works in runs of at most this many samples (fewer where the main tank's
    // pre-delay is shorter), each voice taking a whole run at a time.
    constexpr int maxRunLength = 128;

    // One voice over a run, its output times weight added to sum.
    VELUNOR_ALWAYS_INLINE void addVoice (PitchShiftVoice& voice, const float* input, double ratio, float weight,
                                         const bool* restarts, float* sum, int n)
    {
        // n must not exceed maxRunLength, the size of this buffer. The caller zeroes sum before
        // the first voice, because several voices add into the same one.
        float y[maxRunLength];
        voice.processRun (input, y, n, ratio, restarts);

        for (int i = 0; i < n; ++i)
            sum[i] += y[i] * weight;
    }

    // One stage of the octave-up cascade over a run: an octave minus and plus 7 cents of the
    // lowpassed input, averaged.
    VELUNOR_ALWAYS_INLINE void runPair (std::array<PitchShiftVoice, 2>& voices, OnePoleLowpass& lowpass, const float* input,
                                        const bool* restarts, float* output, int n)
    {
        // The filtered input goes into a copy because the caller's array is still needed: the
        // blend reads the up voices and the first two cascade stages again after the cascade has
        // run.
        float x[maxRunLength], first[maxRunLength], second[maxRunLength];

        for (int i = 0; i < n; ++i)
            x[i] = lowpass.processSample (input[i]);

        voices[0].processRun (x, first, n, cascadeRatio[0], restarts);
        voices[1].processRun (x, second, n, cascadeRatio[1], restarts);

        for (int i = 0; i < n; ++i)
            output[i] = 0.5f * (first[i] + second[i]);
    }
} // namespace

// Must run before the first block and again when the sample rate changes, since delays, LFO steps
// and filter coefficients are derived from the rate here. The closing reset then clears the audio
// state with everything already sized.
void ShimmerEngine::prepare (double newSampleRate)
{
    const auto fs = newSampleRate;
    const auto fsf = (float) fs;
    sampleRate = fs;
    windowBase = (float) (0.07 * fs);

    for (size_t i = 0; i < 8; ++i)
    {
        // The main voices follow the cascade set-up except for their vibrato and 4 ms jitter.
        const auto seedL = 4321961 + 7919 * (juce::int64) i;
        const auto seedR = 7587101 + 104729 * (juce::int64) i;
        configureVoice (voicesL[i], fs, windowBase, voiceWindowL[i], voiceRateL[i], voicePhaseL[i], seedL, 0);
        configureVoice (voicesR[i], fs, windowBase, voiceWindowR[i], voiceRateR[i], voicePhaseR[i], seedR, 0);

        // These two values replace those of the cascade set-up, so they have to be written after
        // configureVoice. The jitter is in samples: 192 at 48 kHz.
        for (auto* voice : { &voicesL[i], &voicesR[i] })
        {
            voice->vibratoDepth = voiceVibrato[i];
            voice->jitter = (float) (0.004 * fs);
        }
    }

    std::array<PitchShiftVoice, 2>* cascades[6] = { &cascade1L, &cascade1R, &cascade2L,
                                                    &cascade2R, &cascade3L, &cascade3R };

    for (size_t b = 0; b < 6; ++b)
    {
        const auto& setup = cascadeSetup[b];

        for (int j = 0; j < 2; ++j)
            configureVoice ((*cascades[b])[(size_t) j], fs, windowBase, setup.windowFactor[j],
                            setup.rate + setup.rateStep * (float) j, setup.phase + setup.phaseStep * j,
                            setup.seed + setup.seedStep * j, j);
    }

    for (size_t k = 0; k < 8; ++k)
    {
        const auto msL = diffuserDelayMsL[k];
        // The first pair is 1.9 ms on the left and 3.2 ms on the right, or 91.2 and 153.6 samples
        // at 48 kHz. The starting phases differ by 0.7 radians between the sides, so left and
        // right do not sweep together.
        setUpAllpass (diffusersL[k], fs, msL * 0.001f * fsf, 0.35f, diffuserRateL[k], 1.3 * (double) k);
        setUpAllpass (diffusersR[k], fs, (msL + 1.3f) * 0.001f * fsf, 0.35f, diffuserRateR[k],
                      1.3 * (double) k + 0.7);
        diffusersL[k].modDepth = fsf * 0.00015f;
        diffusersR[k].modDepth = fsf * 0.00015f;
    }

    auto lowpass = [fs] (OnePoleLowpass& filter, float cutoffHz)
    {
        // The rate is stored first because setCutoff is given only a frequency; the two helpers
        // below keep the same order.
        filter.sampleRate = fs;
        filter.z = 0.0f;
        filter.setCutoff (cutoffHz);
    };

    auto highpass = [fs] (OnePoleHighpass& filter, float cutoffHz)
    {
        filter.sampleRate = fs;
        filter.x1 = filter.y1 = 0.0f;
        filter.setCutoff (cutoffHz);
    };

    auto follower = [fs] (EnvelopeFollower& envelope, float attackMs, float releaseMs)
    {
        envelope.sampleRate = fs;
        envelope.envelope = 0.0f;
        envelope.setAttackRelease (attackMs, releaseMs);
    };

    // The cascade doubles frequencies, so its input is dulled well below a quarter of the sample
    // rate to hold down aliasing. At 48 kHz 0.19 x fs is 9120, so 9000 Hz applies and lands near
    // 18 kHz after the shift; at 44.1 kHz it is 8379 Hz.
    for (auto& filter : cascadeLowpass)
        lowpass (filter, (float) std::min (0.19 * fs, 9000.0));

    follower (inputEnvelope, 20.0f, 150.0f);
    highpass (tapHighpassL, 180.0f);
    highpass (tapHighpassR, 180.0f);
    lowpass (tapLowpassL, 5200.0f);
    lowpass (tapLowpassR, 5200.0f);
    follower (levelEnvelope, 8.0f, 180.0f);
    lowpass (sendSmoother, 7.0f);
    follower (transientFastEnvelope, 0.3f, 0.3f);
    follower (transientSlowEnvelope, 3.0f, 80.0f);
    lowpass (mixLowpassL, 6000.0f);
    lowpass (mixLowpassR, 6000.0f);
    highpass (mixHighpassL, 150.0f);
    highpass (mixHighpassR, 150.0f);
    highpass (tankInputHighpassL, 120.0f);
    highpass (tankInputHighpassR, 120.0f);
    follower (bloomFastEnvelope, 15.0f, 15.0f);
    follower (bloomSlowEnvelope, 350.0f, 250.0f);
    lowpass (bloomSmoother, 5.0f);
    lowpass (airSplitLowpassL, 1200.0f);
    lowpass (airSplitLowpassR, 1200.0f);
    follower (presenceEnvelope, 15.0f, 60.0f);
    follower (glowEnvelope, 900.0f, 4500.0f);
    follower (inputFastEnvelopeL, 4.0f, 4.0f);
    follower (inputFastEnvelopeR, 4.0f, 4.0f);
    follower (inputSlowEnvelopeL, 40.0f, 6.0f);
    follower (inputSlowEnvelopeR, 40.0f, 6.0f);
    lowpass (lowBandLowpassL, 200.0f);
    lowpass (lowBandLowpassR, 200.0f);
    follower (lowBandEnvelope, 3000.0f, 6000.0f);
    lowpass (airLowBandLowpassL, 200.0f);
    lowpass (airLowBandLowpassR, 200.0f);
    follower (airLowBandEnvelope, 3000.0f, 6000.0f);

    // The block process sets these cutoffs from the settings; here they only get the rate.
    for (auto* filter : { &toneLowpassL, &toneLowpassR, &outputLowpassL, &outputLowpassR })
    {
        filter->sampleRate = fs;
        filter->z = 0.0f;
    }

    for (auto* filter : { &outputHighpassL, &outputHighpassR })
    {
        filter->sampleRate = fs;
        filter->x1 = filter->y1 = 0.0f;
    }

    tapLineL.prepare (fs, 0.2f);
    tapLineR.prepare (fs, 0.2f);

    for (size_t k = 0; k < 4; ++k)
    {
        tapDelayL[k] = fsf * tapDelaySecondsL[k];
        tapDelayR[k] = fsf * tapDelaySecondsR[k];
        tapModDepth[k] = fsf * tapModSeconds[k];
    }

    tapLfoPhase1 = 0.35;
    tapLfoIncrement1 = radiansPerSample (0.071f, fs);
    tapLfoPhase2 = 2.1;
    tapLfoIncrement2 = radiansPerSample (0.113f, fs);
    sendLfoPhase = 0.7;
    sendLfoIncrement = radiansPerSample (0.089f, fs);

    // The rest between two grain restarts, 1440 samples at 48 kHz.
    transientHoldSamples = juce::roundToInt (fs * 0.03);
    transientHoldCounter = 0;

    stereoTank.prepare (fs);
    airTank.prepare (fs);

    for (size_t k = 0; k < 4; ++k)
    {
        // Left and right share a rate but start half a cycle apart, so one side's delays lengthen
        // while the other's shorten.
        setUpAllpass (airDiffusersL[k], fs, fsf * airDiffuserDelayL[k], 0.3f, airDiffuserRate[k], 0.0);
        setUpAllpass (airDiffusersR[k], fs, fsf * airDiffuserDelayR[k], 0.3f, airDiffuserRate[k],
                      juce::MathConstants<double>::pi);
    }

    for (size_t k = 0; k < 4; ++k)
    {
        for (auto* eq : { &airEqL[k], &airEqR[k] })
        {
            eq->sampleRate = fs;
            eq->x1 = eq->x2 = eq->y1 = eq->y2 = 0.0f;

            if (fs > 0.0)
                eq->setPeaking (airEqFrequency[k], 6.0f, 0.0f);
        }
    }

    // The latency is half the longest left main-voice window: where a grain's weight peaks.
    const auto longestWindow = *std::max_element (std::begin (voiceWindowL), std::end (voiceWindowL));
    // At 48 kHz: 3360 x 1.15 x 0.5 = 1932 samples, about 40 ms.
    latencySamples = juce::roundToInt (windowBase * longestWindow * 0.5f);

    reset();
}

// Clears delay lines, filter memories, envelopes, both tanks and the feedback values, but keeps
// coefficients and delay times. The tap and send LFO phases are not touched either; they go back
// to their starting values only in prepare. Any filter or follower added to the engine has to be
// listed here too, or its old signal survives a reset.
void ShimmerEngine::reset()
{
    for (auto* bank : { voicesL.data(), voicesR.data() })
        for (int i = 0; i < 8; ++i)
            bank[i].line.clear();

    for (auto* pair : { &cascade1L, &cascade1R, &cascade2L, &cascade2R, &cascade3L, &cascade3R })
        for (auto& voice : *pair)
            voice.line.clear();

    resetAllHeads();

    for (auto* bank : { diffusersL.data(), diffusersR.data() })
        for (int k = 0; k < 8; ++k)
            bank[k].line.clear();

    for (auto* bank : { airDiffusersL.data(), airDiffusersR.data() })
        for (int k = 0; k < 4; ++k)
            bank[k].line.clear();

    tapLineL.clear();
    tapLineR.clear();

    for (auto& filter : cascadeLowpass)
        filter.z = 0.0f;

    for (auto* filter : { &tapLowpassL, &tapLowpassR, &sendSmoother, &mixLowpassL, &mixLowpassR, &toneLowpassL,
                          &toneLowpassR, &bloomSmoother, &airSplitLowpassL, &airSplitLowpassR, &outputLowpassL,
                          &outputLowpassR, &lowBandLowpassL, &lowBandLowpassR, &airLowBandLowpassL,
                          &airLowBandLowpassR })
        filter->z = 0.0f;

    for (auto* filter : { &tapHighpassL, &tapHighpassR, &mixHighpassL, &mixHighpassR, &tankInputHighpassL,
                          &tankInputHighpassR, &outputHighpassL, &outputHighpassR })
        filter->x1 = filter->y1 = 0.0f;

    for (auto* envelope : { &inputEnvelope, &levelEnvelope, &transientFastEnvelope, &transientSlowEnvelope,
                            &bloomFastEnvelope, &bloomSlowEnvelope, &presenceEnvelope, &glowEnvelope,
                            &inputFastEnvelopeL, &inputFastEnvelopeR, &inputSlowEnvelopeL, &inputSlowEnvelopeR,
                            &lowBandEnvelope, &airLowBandEnvelope })
        envelope->envelope = 0.0f;

    for (auto* bank : { airEqL.data(), airEqR.data() })
        for (int k = 0; k < 4; ++k)
            bank[k].x1 = bank[k].x2 = bank[k].y1 = bank[k].y2 = 0.0f;

    stereoTank.reset();
    airTank.reset();

    transientHoldCounter = 0;
    feedbackL = feedbackR = 0.0f;
    airFeedbackL = airFeedbackR = 0.0f;
    // With the glow at 0 the next block also starts its air equaliser flat.
    glow = 0.0f;
}

void ShimmerEngine::resetAllHeads()
{
    for (auto* bank : { voicesL.data(), voicesR.data() })
        for (int i = 0; i < 8; ++i)
            bank[i].resetHeads();

    for (auto* pair : { &cascade1L, &cascade1R, &cascade2L, &cascade2R, &cascade3L, &cascade3R })
        for (auto& voice : *pair)
            voice.resetHeads();
}

#if VELUNOR_HAS_WIDE_PATH
namespace
{
    // processBody is inlined into this function, so its loops are compiled a second time for the
    // wide instructions. Only process may choose this copy, after vectorPath::wide() has confirmed
    // that the processor can run it.
    VELUNOR_WIDE_TARGET void processWide (ShimmerEngine& engine, const juce::AudioBuffer<float>& input,
                                          juce::AudioBuffer<float>& output)
    {
        engine.processBody (input, output);
    }
} // namespace
#endif

void ShimmerEngine::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
#if VELUNOR_HAS_WIDE_PATH
    if (vectorPath::wide())
        return processWide (*this, input, output);
#endif

    processBody (input, output);
}

VELUNOR_ALWAYS_INLINE void ShimmerEngine::processBody (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    // The output is silenced, but no state moves: lines, envelopes and feedback stay frozen, and
    // the old tail goes on when the engine is enabled again.
    if (! settings.enabled)
    {
        output.clear();
        return;
    }

    // Block set-up: everything that follows the settings only.
    const auto a = settings.amount;
    // Up to an amount of 0.35 this is 0, which gives the octave-down voices no weight, so they are
    // skipped below. At 0.6, the middle of the range, it is 0.5 and their weight 0.2.
    const auto up = smoothstep (a, 0.35f, 0.85f);
    const auto c1 = smoothstep (a, 0.28f, 0.9f);
    const auto c2 = smoothstep (a, 0.58f, 1.0f);
    const auto t = smoothstep (a, 0.08f, 1.0f);

    const auto cascade1Mix = 0.18f * c1;
    const auto cascade2Mix = 0.085f * c2;
    const auto tapCross = 0.08f + 0.14f * t;
    const auto blendBase = 0.035f + 0.155f * t;

    float w[8];
    w[0] = w[1] = 0.25f + 0.3f * a;
    w[2] = w[3] = 0.4f * up;

    for (int i = 0; i < 4; ++i)
        w[4 + i] = settings.voiceGains[i] * 0.6f * (1.0f + (float) (i + 1) * 0.1f * up);

    // Keeps the loop gain of many loud voices from running away; 1 for moderate settings.
    auto energy = cascade1Mix * cascade1Mix + cascade2Mix * cascade2Mix;

    for (const auto weight : w)
        energy += weight * weight;

    // Stays 1 until the summed squares pass 0.65. With amount 1 and the four harmonic gains at 0
    // the sum is 0.605 + 0.32 + 0.04 = 0.965, so N is about 0.82. It scales the feedback as well
    // as the output and the air layer.
    const auto N = std::sqrt (0.65f / std::max (0.65f, energy));

    for (auto* bank : { diffusersL.data(), diffusersR.data() })
        for (int k = 0; k < 8; ++k)
            bank[k].gain = 0.22f + 0.46f * a;

    toneLowpassL.setCutoff (settings.toneCutoffHz);
    toneLowpassR.setCutoff (settings.toneCutoffHz);
    outputHighpassL.setCutoff (settings.lowCutHz);
    outputHighpassR.setCutoff (settings.lowCutHz);
    outputLowpassL.setCutoff (settings.highCutHz);
    outputLowpassR.setCutoff (settings.highCutHz);

    // The values are positional and follow the field order of ReverbSettings. This has to precede
    // the runLimit query below, because the pre-delay set here, 15 ms or 720 samples at 48 kHz,
    // bounds the length of a run.
    stereoTank.setParameters ({ true, settings.tankSize, std::min (settings.tankDecay, 26.0f), settings.tankDamping,
                                15.0f, settings.tankModulation, 1.0f });
    // The air tank rings twice as long and is duller: a decay of 4 s becomes 8 s, anything from 15
    // s up becomes 30 s, and a damping of 0.5 becomes 0.6.
    airTank.setParameters ({ true, settings.tankSize, juce::jlimit (1.0f, 30.0f, 2.0f * settings.tankDecay),
                             juce::jlimit (0.0f, 1.0f, 0.6f * settings.tankDamping + 0.3f), 15.0f,
                             settings.tankModulation, 1.0f });

    // The air equaliser follows the glow at block boundaries only.
    for (size_t k = 0; k < 4; ++k)
    {
        airEqL[k].setPeaking (airEqFrequency[k], 6.0f, 4.0f * glow);
        airEqR[k].setPeaking (airEqFrequency[k], 6.0f, 4.0f * glow);
    }

    const auto numSamples = input.getNumSamples();

    // An empty block still takes over the new settings; it only skips the audio.
    if (numSamples < 1)
        return;

    const auto stereo = input.getNumChannels() >= 2;
    const auto* inL = input.getReadPointer (0);
    const auto* inR = stereo ? input.getReadPointer (1) : inL;
    auto* outputL = output.getWritePointer (0);
    // The input's channel count decides, so the output needs a second channel whenever the input
    // has one. For mono input both sides are still computed from the same samples, and only the
    // left is written.
    auto* outputR = stereo ? output.getWritePointer (1) : nullptr;

    const auto sendBase = 0.72f * std::pow (a, 0.88f);
    const auto levelTracking = settings.levelTracking;
    const auto air = settings.air;
    const auto outputGain = 7.0f * N;

    // A run may not be longer than the tank can answer in advance: the first loop reads n outputs
    // before the last loop has written any of the run's n inputs.
    const auto runLength = std::min (maxRunLength, stereoTank.runLimit());

    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto n = std::min (runLength, numSamples - start);

        // What the later loops of the run read, one value per sample.
        float diffLs[maxRunLength], diffRs[maxRunLength], softLs[maxRunLength], softRs[maxRunLength];
        float levels[maxRunLength], airDrives[maxRunLength], oLs[maxRunLength], oRs[maxRunLength], glows[maxRunLength];
        bool restarts[maxRunLength];
        auto anyRestart = false;

        // Detectors, diffusers and the main tank's output. The tank answers more than a run
        // late, so its outputs, and the feedback they make, are known before the run's voices.
        for (int i = 0; i < n; ++i)
        {
            const auto xL = inL[start + i];
            const auto xR = inR[start + i];
            const auto mono = 0.5f * (xL + xR);

            const auto fast = transientFastEnvelope.processSample (mono);
            const auto slow = transientSlowEnvelope.processSample (mono);

            // A trigger restarts every grain cycle in step with the attack, then rests for 30 ms.
            restarts[i] = false;

            // The counter blocks new triggers while it runs down. With the slow follower at 0.04
            // the fast one must exceed 1.8 x 0.04 + 0.02 = 0.092; the constant 0.02 keeps very
            // quiet input from triggering after silence.
            if (transientHoldCounter > 0)
            {
                --transientHoldCounter;
            }
            else if (fast > 1.8f * slow + 0.02f)
            {
                restarts[i] = anyRestart = true;
                transientHoldCounter = transientHoldSamples;
            }

            airDrives[i] = inputEnvelope.processSample (mono);

            const auto lev = levelEnvelope.processSample (mono);
            // Silence is given -60 dB directly, as zero has no logarithm. The level below maps -40
            // dB to 0, -20 dB to 0.5 and 0 dB to 1, so the floor itself never shows.
            const auto dB = lev > 0.0f ? std::max (fastGainToDecibels (lev), -60.0f) : -60.0f;
            const auto level = juce::jlimit (0.0f, 1.0f, (dB + 40.0f) / 40.0f);
            levels[i] = level;

            auto send = juce::jlimit (0.0f, 0.82f, sendBase * (1.0f + 0.35f * levelTracking * level));

            // A steady input of moderate level raises the send; a loud, quiet or changing one does not.
            if (settings.bloomEnabled)
            {
                const auto bf = bloomFastEnvelope.processSample (mono);
                const auto bs = bloomSlowEnvelope.processSample (mono);
                // The two followers agree when the input is steady: a ratio of 0.7 or less counts
                // as 0, 0.85 as 0.5 and 1 as 1. The 1e-6 avoids dividing by zero in silence, which
                // then counts as not steady.
                const auto steady = juce::jlimit (
                    0.0f, 1.0f, (std::min (bf, bs) / std::max (1.0e-6f, std::max (bf, bs)) - 0.7f) / 0.3f);
                // The level factors rise from 0.04 to 0.14 and fall to 0 at 0.55. A perfectly
                // steady input at level 0.14 gives 0.41 / 0.55 = 0.75, which adds about 0.21 to
                // the send once smoothed.
                const auto target = juce::jlimit (0.0f, 1.0f, (level - 0.04f) / 0.1f) * steady
                                    * juce::jlimit (0.0f, 1.0f, (0.55f - level) / 0.55f);
                const auto bloom = bloomSmoother.processSample (target);
                send = juce::jlimit (0.0f, 0.82f, send + 0.28f * bloom);
            }

            const auto smoothSend = sendSmoother.processSample (send);
            const auto wobble = nextSine (sendLfoPhase, sendLfoIncrement, sendLfo);
            // Limited again because the wobble could lift a full send of 0.82 to about 0.97, and
            // this factor is part of the loop gain.
            const auto d = juce::jlimit (0.0f, 0.82f, (1.0f + 0.18f * wobble) * smoothSend);

            // Attacks are ducked while the slow follower catches up with the fast one.
            const auto fL = inputFastEnvelopeL.processSample (xL);
            const auto sL = inputSlowEnvelopeL.processSample (fL);
            // During an attack the fast follower may stand at 0.5 and the slow one at 0.1, which
            // scales the sample to a fifth. The ratio is capped at 1, so a decay is not boosted,
            // and near silence the division is skipped.
            softLs[i] = fL > 1.0e-8f ? xL * std::min (sL / fL, 1.0f) : xL;
            const auto fR = inputFastEnvelopeR.processSample (xR);
            const auto sR = inputSlowEnvelopeR.processSample (fR);
            softRs[i] = fR > 1.0e-8f ? xR * std::min (sR / fR, 1.0f) : xR;

            // The voices hear only the fed-back signal: the input reaches them after one pass.
            auto diffL = d * feedbackL;
            auto diffR = d * feedbackR;

            for (auto& allpass : diffusersL)
                diffL = allpass.processSample (diffL);

            for (auto& allpass : diffusersR)
                diffR = allpass.processSample (diffR);

            diffLs[i] = diffL;
            diffRs[i] = diffR;

            // Main tank and output; the tank's input follows once the voices have run.
            float kL, kR;
            // i counts from the start of the run, since the tank's input does not advance until
            // the last loop.
            stereoTank.processAhead (i, kL, kR);

            // The feedback is taken after these filters and the low-band gain, so the low cut, the
            // high cut and the limiter act on every pass round the loop, not just on what is
            // heard.
            auto oL = outputLowpassL.processSample (outputHighpassL.processSample (kL));
            auto oR = outputLowpassR.processSample (outputHighpassR.processSample (kR));

            const auto lowBandGain = lowBandLimiterGain (lowBandLowpassL, lowBandLowpassR, lowBandEnvelope, oL, oR);
            oL *= lowBandGain;
            oR *= lowBandGain;
            oLs[i] = oL;
            oRs[i] = oR;

            // Glow: how steadily the engine is sounding, from 0 to 1 over seconds.
            const auto rms = std::sqrt (0.5f * (oL * oL + oR * oR));
            const auto pe = presenceEnvelope.processSample (rms);
            // An envelope of 0.001 gives 0, 0.0045 gives 0.5 and 0.008 gives 1. The curve below
            // then holds back small values: 0.25 becomes about 0.16, while 0.5 stays 0.5.
            const auto p = juce::jlimit (0.0f, 1.0f, (pe - 0.001f) / 0.007f);
            const auto ge = glowEnvelope.processSample (p);
            glow = ge * ge * (3.0f - 2.0f * ge);
            glows[i] = glow;

            // Used by the diffusers at the next sample. Quiet signals return with a gain of 1.3 x
            // 0.7 x N = 0.91 N before the send, and loud ones level off near 1.3 N, which keeps
            // the loop bounded.
            feedbackL = 1.3f * fastTanh (0.7f * oL) * N;
            feedbackR = 1.3f * fastTanh (0.7f * oR) * N;
        }

        // The voices, one at a time over the whole run, which keeps each one's state at hand.
        float upLs[maxRunLength] {}, upRs[maxRunLength] {}, downLs[maxRunLength] {}, downRs[maxRunLength] {};

        for (size_t j = 0; j < 8; ++j)
        {
            if (w[j] <= 0.0f)
            {
                // A voice without weight stands still, but a trigger still restarts its grains.
                if (anyRestart)
                {
                    voicesL[j].resetHeads();
                    voicesR[j].resetHeads();
                }

                continue;
            }

            // Voices 2 and 3 are the ones with ratios near 0.5. They are summed apart so that the
            // cascade, which shifts the up sum, does not lift them back up; the blend adds both
            // sums.
            const auto down = j == 2 || j == 3;
            addVoice (voicesL[j], diffLs, voiceRatio[j], w[j], restarts, down ? downLs : upLs, n);
            addVoice (voicesR[j], diffRs, voiceRatio[j], w[j], restarts, down ? downRs : upRs, n);
        }

        // The octave-up cascade climbs above the up voices and always runs.
        float c1Ls[maxRunLength], c1Rs[maxRunLength], c2Ls[maxRunLength], c2Rs[maxRunLength];
        float c3Ls[maxRunLength], c3Rs[maxRunLength];
        // Each stage shifts the one before, so the order matters: an up voice at twice the input's
        // pitch leads to about 4, 8 and 16 times. The stages run even when their mix is 0 because
        // the air path weighs them on its own, and the third is heard only there.
        runPair (cascade1L, cascadeLowpass[0], upLs, restarts, c1Ls, n);
        runPair (cascade1R, cascadeLowpass[1], upRs, restarts, c1Rs, n);
        runPair (cascade2L, cascadeLowpass[2], c1Ls, restarts, c2Ls, n);
        runPair (cascade2R, cascadeLowpass[3], c1Rs, restarts, c2Rs, n);
        runPair (cascade3L, cascadeLowpass[4], c2Ls, restarts, c3Ls, n);
        runPair (cascade3R, cascadeLowpass[5], c2Rs, restarts, c3Rs, n);

        // The blend into the tank, the air path and the output.
        for (int i = 0; i < n; ++i)
        {
            // Multi-tap blend: each side hears mostly its own line at one sweep of the modulation
            // and a little of the other line at the opposite sweep.
            const auto c1L = c1Ls[i], c1R = c1Rs[i], c2L = c2Ls[i], c2R = c2Rs[i];
            const auto wL = softLs[i] + upLs[i] + downLs[i] + cascade1Mix * c1L + cascade2Mix * c2L;
            const auto wR = softRs[i] + upRs[i] + downRs[i] + cascade1Mix * c1R + cascade2Mix * c2R;
            tapLineL.write (wL);
            tapLineR.write (wR);

            const auto s1 = nextSine (tapLfoPhase1, tapLfoIncrement1, tapLfo1);
            const auto s2 = nextSine (tapLfoPhase2, tapLfoIncrement2, tapLfo2);
            // The four taps of each kind side by side; the sums still go tap by tap.
            const Floats4 sign { 1.0f, -1.0f, 1.0f, -1.0f };
            // The alternating sign makes neighbouring taps sweep differently: with both sines at 1
            // the factors are 1 and 0.44 in turn. The weights add up to 1 on each side, so no tap
            // moves further than its tapModDepth.
            const auto modL = 0.72f * s1 + 0.28f * sign * s2;
            const auto modR = 0.67f * s2 - 0.33f * sign * s1;
            const auto rA = tapLineL.read (tapDelayL + modL * tapModDepth, tapLineL.writeIndex);
            const auto rB = tapLineR.read (tapDelayR + modR * tapModDepth, tapLineR.writeIndex);
            const auto rC = tapLineR.read (tapDelayR - modR * tapModDepth, tapLineR.writeIndex);
            const auto rD = tapLineL.read (tapDelayL - modL * tapModDepth, tapLineL.writeIndex);
            float accL = 0.0f, accR = 0.0f;

            for (int k = 0; k < 4; ++k)
            {
                // A crossfade from the side's own line to the other one. tapCross runs from 0.08
                // to 0.22, so the own line always keeps at least 78 %.
                accL += tapGain[k] * (rA[k] + tapCross * (rC[k] - rA[k]));
                accR += tapGain[k] * (rB[k] + tapCross * (rD[k] - rB[k]));
            }

            const auto bL = tapLowpassL.processSample (tapHighpassL.processSample (accL));
            const auto bR = tapLowpassR.processSample (tapHighpassR.processSample (accR));

            // Equal power; a louder input leans towards the direct signal.
            const auto angle = (1.0f - 0.3f * levelTracking * levels[i]) * blendBase * 1.5707964f;
            // The squares of the two weights add up to 1. At full amount without level tracking
            // the angle is 0.19 x pi / 2 = 0.298, giving about 0.96 direct and 0.29 blended; full
            // tracking at level 1 cuts the angle to 70 %.
            const auto direct = (float) cosine (angle);
            const auto blended = (float) sine (angle);
            const auto mixL = direct * wL + blended * bL;
            const auto mixR = direct * wR + blended * bR;

            const auto gL = tankInputHighpassL.processSample (
                toneLowpassL.processSample (mixHighpassL.processSample (mixLowpassL.processSample (mixL))));
            const auto gR = tankInputHighpassR.processSample (
                toneLowpassR.processSample (mixHighpassR.processSample (mixLowpassR.processSample (mixR))));
            // Exactly one input per sample, in order, to match the n outputs already read ahead;
            // skipping one would put the tank's input and output out of step.
            stereoTank.writeInput (gL, gR);

            auto outL = outputGain * oLs[i];
            auto outR = outputGain * oRs[i];

            // With the air at 0 the whole path stands still, its tank and feedback included, and
            // it picks up from that state when the air is raised again.
            if (air > 0.0f)
            {
                const auto g = glows[i];
                const auto drive = juce::jlimit (0.0f, 1.0f, airDrives[i] / 0.3f);
                const auto m2 = 0.25f + 0.35f * drive;
                const auto m3 = 0.06f + 0.18f * drive;

                // The feedback is the previous sample's and is scaled by the glow, as is the
                // layer's output below. At a glow of 0 the air tank is therefore already being
                // filled but is not yet heard.
                auto iL = 0.28f * diffLs[i] + 0.5f * c1L + m2 * c2L + m3 * c3Ls[i] + 0.5f * g * airFeedbackL;
                auto iR = 0.28f * diffRs[i] + 0.5f * c1R + m2 * c2R + m3 * c3Rs[i] + 0.5f * g * airFeedbackR;

                // Tilt: up to +2 dB above 1200 Hz and -2 dB below as the glow reaches 1.
                const auto loL = airSplitLowpassL.processSample (iL);
                const auto loR = airSplitLowpassR.processSample (iR);

                const auto lift = g > 0.0f ? fastDecibelsToGain (2.0f * g) : 1.0f;
                const auto drop = g > 0.0f ? fastDecibelsToGain (-2.0f * g) : 1.0f;
                iL = (iL - loL) * lift + loL * drop;
                iR = (iR - loR) * lift + loR * drop;

                const auto airGain = 0.2f + 0.45f * g;

                for (auto* bank : { airDiffusersL.data(), airDiffusersR.data() })
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        // The gain goes from 0.2 to 0.65 with the glow, and the depth from 1.6 to
                        // 5.2 samples at any sample rate.
                        bank[k].gain = airGain;
                        bank[k].modDepth = 8.0f * airGain;
                    }
                }

                for (auto& allpass : airDiffusersL)
                    iL = allpass.processSample (iL);

                for (auto& allpass : airDiffusersR)
                    iR = allpass.processSample (iR);

                float airL, airR;
                airTank.tick (iL, iR, airL, airR);

                const auto airLowBandGain = lowBandLimiterGain (airLowBandLowpassL, airLowBandLowpassR,
                                                                airLowBandEnvelope, airL, airR);
                airL *= airLowBandGain;
                airR *= airLowBandGain;

                // The equalised signal only feeds back; the output takes the tank's signal before it.
                auto qL = airL;
                auto qR = airR;

                for (auto& eq : airEqL)
                    qL = eq.processSample (qL);

                for (auto& eq : airEqR)
                    qR = eq.processSample (qR);

                // N is left out here, unlike in the main feedback. The limit of about 1.3 and the
                // factor 0.5 x g at the input keep what returns to roughly 0.65 at most.
                airFeedbackL = 1.3f * fastTanh (0.7f * qL);
                airFeedbackR = 1.3f * fastTanh (0.7f * qR);

                outL += airL * 12.0f * g * air * N;
                outR += airR * 12.0f * g * air * N;
            }

            // The image is narrowed to 90 %.
            if (stereo)
            {
                const auto mid = 0.5f * (outL + outR);
                // A signal on the left alone, 1 and 0, has mid 0.5 and side 0.45 and leaves as
                // 0.95 and 0.05.
                const auto side = 0.9f * 0.5f * (outL - outR);
                outputL[start + i] = mid + side;
                outputR[start + i] = mid - side;
            }
            else
            {
                // The right result is dropped, not averaged in. Its work still counts, because the
                // tap cross-feed, the shared low-band gain and the glow carry the right side into
                // the left.
                outputL[start + i] = outL;
            }
        }
    }
}
} // namespace velunor

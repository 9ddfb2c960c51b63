#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/OnePoleHighpass.h"
#include "dsp/OnePoleLowpass.h"
#include "dsp/RotatingSine.h"
#include "dsp/StageSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velunor
{
// Stage D: a stereo feedback delay of up to 7.95 s. The echoes leave the lines unfiltered; the cut
// filters and the tape saturation act only on what is fed back, so each repeat is filtered once
// more than the one before. While disabled the whole state stands still.
class DelayStage
{
public:
    DelaySettings settings;

    double sampleRate = 44100.0;
    FractionalDelayLine lineL, lineR;
    OnePoleLowpass highCutL, highCutR;
    OnePoleHighpass lowCutL, lowCutR;
    double smoothedTimeL = 0.35, smoothedTimeR = 0.35; // seconds; both follow the same target
    bool timeNeedsReset = true;                        // the next block starts at its target time
    double wowPhase = 0.0, flutterPhase = 0.0;         // cycles, 0..1

    void prepare (double newSampleRate);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, double bpm);

    // The most samples processed as one chunk.
    static constexpr int maxChunk = 32;

private:
    // What holds for the whole block.
    struct BlockValues
    {
        double target, glide, wowIncrement, flutterIncrement, wowFlutter;
        float dryGain, wetGain, feedback, drive, inverseDrive;
        bool stereo, pingPong, tape, modulated;
    };

    // The longest chunk whose reads all come before its writes: its lines are read at least
    // that many samples back, whatever the glide and the wow and flutter do over it.
    int chunkLimit (const BlockValues& v) const noexcept;

    // Up to chunkLimit samples in steps: the read times, the reads, the feedback filters, the
    // saturation, then the writes and the mix. Each sample gets exactly the operations it would
    // get alone; only the order across samples differs, so each step runs along the chunk.
    // The values come by copy: the chunk's stores could otherwise alias them, and the compiler
    // would load each of them again after every store.
    void processChunk (float* left, float* right, int numSamples, BlockValues v) noexcept;

    RotatingSine wowSine, flutterSine;
};
} // namespace velunor

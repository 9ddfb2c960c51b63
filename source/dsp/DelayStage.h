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

private:
    RotatingSine wowSine, flutterSine;
};
} // namespace velunor

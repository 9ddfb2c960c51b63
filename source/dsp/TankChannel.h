#pragma once

#include "dsp/FractionalDelayLine.h"
#include "dsp/OnePoleHighpass.h"
#include "dsp/OnePoleLowpass.h"
#include "dsp/RotatingSine.h"

#include <array>

namespace velunor
{
class StereoTank;

// One side of the stereo tank: a pre-delay and three saturating feedback lines coupled by a
// common cross-feed, the middle one swept by a 0.3 Hz sine. The owning tank holds the values
// both sides share.
class TankChannel
{
public:
    void prepare (double sampleRate);
    void clear();
    // Defined with StereoTank, whose values it reads, and inline, so that the shimmer engine's
    // sample loop compiles it into each of its vector paths.
    float processSample (const StereoTank& tank, float input, float preDelaySamples);

    // The same step for a sample whose input, and the `unwritten` inputs before it, are not in
    // the pre-delay yet: its output reaches back further than that, so it can be taken first and
    // the inputs written afterwards, in order, with writeInput.
    float processAhead (const StereoTank& tank, int unwritten, float preDelaySamples);
    void writeInput (float input) noexcept { preDelayLine.write (input); }

    std::array<FractionalDelayLine, 3> lines;
    std::array<OnePoleLowpass, 3> dampers;
    std::array<OnePoleHighpass, 3> dcBlockers;
    FractionalDelayLine preDelayLine;
    double lfoPhase = 0.0;
    std::array<float, 3> offsetMs {};

private:
    // Everything after the pre-delay.
    float processDelayed (const StereoTank& tank, float pre);

    RotatingSine lfo;
};
} // namespace velunor

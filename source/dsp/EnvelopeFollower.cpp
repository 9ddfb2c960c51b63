#include "dsp/EnvelopeFollower.h"

namespace velunor
{
namespace
{
    float smoothingCoefficient (float milliseconds, double sampleRate) noexcept
    {
        // "Not above 0" also catches NaN, which would otherwise poison the envelope for good.
        if (! (milliseconds > 0.0f) || sampleRate <= 0.0)
            return 0.0f;

        return std::exp (-1.0f / (milliseconds * 0.001f * (float) sampleRate));
    }
} // namespace

void EnvelopeFollower::setAttackRelease (float attackMs, float releaseMs) noexcept
{
    attackCoeff = smoothingCoefficient (attackMs, sampleRate);
    releaseCoeff = smoothingCoefficient (releaseMs, sampleRate);
}
} // namespace velunor

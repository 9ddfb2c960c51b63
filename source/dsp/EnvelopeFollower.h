#pragma once

#include <cmath>

namespace velunor
{
// Peak follower of |x| with separate rise and fall smoothing; a coefficient of 0 tracks |x| at once.
class EnvelopeFollower
{
public:
    double sampleRate = 44100.0;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float envelope = 0.0f;

    // Times of 0 ms or less give coefficient 0.
    void setAttackRelease (float attackMs, float releaseMs) noexcept;

    float processSample (float x) noexcept
    {
        const auto a = std::abs (x);
        const auto k = a > envelope ? attackCoeff : releaseCoeff;
        envelope = k * envelope + (1.0f - k) * a;
        return envelope;
    }
};
} // namespace velunor

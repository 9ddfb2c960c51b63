/*
 * Computes the normalised peaking coefficients and leaves the filter's stored samples alone.
 */
#include "dsp/PeakingBiquad.h"

#include <cmath>

namespace velunor
{
void PeakingBiquad::setPeaking (float frequencyHz, float q, float gainDb) noexcept
{
    if (sampleRate <= 0.0)
        return;

    // Over 40 because the gain at the centre is A squared: 12 dB gives A near 2, a gain near 4.
    const auto A = std::pow (10.0f, gainDb / 40.0f);
    const auto w = frequencyHz * 6.2831855f / (float) sampleRate;
    const auto alpha = std::sin (w) / (2.0f * q);
    const auto n = 1.0f + alpha / A;

    b0 = (1.0f + alpha * A) / n;
    b1 = -2.0f * std::cos (w) / n;
    b2 = (1.0f - alpha * A) / n;
    a1 = b1;
    a2 = (1.0f - alpha / A) / n;
}
} // namespace velunor

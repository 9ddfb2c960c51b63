/*
 * Sets the highpass feedback factor, which shrinks towards 0 as the cutoff rises, so the output
 * decays faster.
 */
#include "dsp/OnePoleHighpass.h"

#include <cmath>

namespace velunor
{
void OnePoleHighpass::setCutoff (float cutoffHz) noexcept
{
    if (cutoffHz > 0.0f && sampleRate > 0.0)
        coeff = std::exp ((cutoffHz * -6.2831855f) / (float) sampleRate);
    else
        coeff = 1.0f;
}
} // namespace velunor

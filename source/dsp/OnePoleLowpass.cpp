/*
 * Derives both lowpass weights from the cutoff; they sum to 1, so a constant input settles at its
 * own level.
 */
#include "dsp/OnePoleLowpass.h"

#include <cmath>

namespace velunor
{
void OnePoleLowpass::setCutoff (float cutoffHz) noexcept
{
    if (cutoffHz > 0.0f && sampleRate > 0.0 && (double) cutoffHz < sampleRate * 0.5)
    {
        const auto e = std::exp ((cutoffHz * -6.2831855f) / (float) sampleRate);
        a0 = 1.0f - e;
        b1 = e;
    }
    else
    {
        a0 = 1.0f;
        b1 = 0.0f;
    }
}
} // namespace velunor

#pragma once

namespace velunor
{
// y = a0 x + b1 y[n-1]. Constructed, and for any cutoff it cannot realise, it passes its input.
class OnePoleLowpass
{
public:
    double sampleRate = 44100.0;
    float a0 = 1.0f;
    float b1 = 0.0f;
    float z = 0.0f;

    // A cutoff of 0 or below, at or above half the sample rate, or a rate of 0 gives pass-through.
    void setCutoff (float cutoffHz) noexcept;

    float processSample (float x) noexcept
    {
        const auto y = a0 * x + b1 * z;
        z = y;
        return y;
    }
};
} // namespace velunor

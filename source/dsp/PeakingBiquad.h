#pragma once

namespace velunor
{
// The cookbook peaking equaliser in direct form I, coefficients divided by their a0 term.
// Constructed, it is the identity filter.
class PeakingBiquad
{
public:
    double sampleRate = 44100.0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;

    // q must be positive. With a sample rate of 0 the coefficients stay as they were.
    void setPeaking (float frequencyHz, float q, float gainDb) noexcept;

    float processSample (float x) noexcept
    {
        // Each input tap paired with its output tap: at 0 dB (b1 == a1, b2 == a2) the pairs cancel
        // exactly, so the identity filter returns its input bit for bit.
        const auto y = b0 * x + (b1 * x1 - a1 * y1) + (b2 * x2 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
} // namespace velunor

#pragma once

namespace velunor
{
// y = coeff (y[n-1] + x - x[n-1]). A constructed filter (coeff 0) outputs silence until
// setCutoff has run; a cutoff of 0 passes everything.
class OnePoleHighpass
{
public:
    double sampleRate = 44100.0;
    float coeff = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    // A cutoff of 0 or below, or a rate of 0, gives coeff 1: the filter then passes its input.
    void setCutoff (float cutoffHz) noexcept;

    float processSample (float x) noexcept
    {
        // The input difference first: a constant input then adds exactly nothing, and the output
        // decays to 0 instead of stalling at the rounding error of y1 + x.
        const auto y = coeff * (y1 + (x - x1));
        x1 = x;
        y1 = y;
        return y;
    }
};
} // namespace velunor

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <initializer_list>

// Judging drawings by their pixels: which colour a pixel shows over a known colour underneath.
namespace velunor::test
{
// How well a pixel is explained as `drawn` laid over `under` with some coverage: the coverage that
// fits best, and the colour distance that remains (channels 0..1).
struct Fit
{
    float coverage, residual;
};

inline Fit fitOver (juce::Colour pixel, juce::Colour drawn, juce::Colour under)
{
    const float d[] = { pixel.getFloatRed() - under.getFloatRed(), pixel.getFloatGreen() - under.getFloatGreen(),
                        pixel.getFloatBlue() - under.getFloatBlue() };
    const float c[] = { drawn.getFloatRed() - under.getFloatRed(), drawn.getFloatGreen() - under.getFloatGreen(),
                        drawn.getFloatBlue() - under.getFloatBlue() };

    const auto cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    const auto coverage = (d[0] * c[0] + d[1] * c[1] + d[2] * c[2]) / cc;
    float residual = 0.0f;

    for (int i = 0; i < 3; ++i)
        residual += juce::square (d[i] - coverage * c[i]);

    return { coverage, std::sqrt (residual) };
}

inline float distance (juce::Colour a, juce::Colour b)
{
    return std::sqrt (juce::square (a.getFloatRed() - b.getFloatRed()) + juce::square (a.getFloatGreen() - b.getFloatGreen())
                      + juce::square (a.getFloatBlue() - b.getFloatBlue()));
}

// The pixel around a point that stands out most from the colour underneath.
inline juce::Colour strongestNear (const juce::Image& image, juce::Point<float> point, juce::Colour under, int reach = 1)
{
    juce::Colour best = under;
    const auto px = (int) std::floor (point.x), py = (int) std::floor (point.y);

    for (int y = py - reach; y <= py + reach; ++y)
        for (int x = px - reach; x <= px + reach; ++x)
            if (distance (image.getPixelAt (x, y), under) > distance (best, under))
                best = image.getPixelAt (x, y);

    return best;
}

// Which of the candidate colours a pixel shows, or -1 when it shows none of them clearly.
inline int classify (juce::Colour pixel, std::initializer_list<juce::Colour> candidates, juce::Colour under)
{
    int index = 0, best = -1;
    float bestResidual = 0.06f;

    for (auto candidate : candidates)
    {
        const auto fit = fitOver (pixel, candidate, under);

        if (fit.coverage > 0.35f && fit.residual < bestResidual)
        {
            best = index;
            bestResidual = fit.residual;
        }

        ++index;
    }

    return best;
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

// Knob geometry as a user sees it: 21 ticks over 288 degrees around the slider's centre.
struct KnobGeometry
{
    juce::Rectangle<int> sliderBounds;

    juce::Point<float> centre() const { return sliderBounds.toFloat().getCentre(); }
    float radius() const { return (float) juce::jmin (sliderBounds.getWidth(), sliderBounds.getHeight()) / 2.0f; }

    juce::Point<float> tickMiddle (int i) const
    {
        const auto angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) i / 20.0f);
        return centre() + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 0.95f * radius();
    }
};
} // namespace velunor::test

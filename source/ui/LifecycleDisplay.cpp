/*
 * Paints an animated picture of the plug-in's state: reverb rings at the back, a wave across the
 * middle, then a body that splits and gives way to a winged figure as the shimmer amount rises. A
 * timer smooths the input peak, advances the animation clock and asks for a repaint; painting
 * reads those two values and the current parameters but changes neither. The free functions turn
 * plain numbers into shapes and strengths, and the draw methods place them around a common centre.
 */
#include "ui/LifecycleDisplay.h"

#include "core/ParameterLayout.h"
#include "core/VelunorAudioProcessor.h"
#include "dsp/DspFunctions.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace velunor
{
namespace
{
constexpr float pi = 3.1415927f;

// The angle rate x phase, reduced to one turn in double precision first: the clock grows without
// bound, and single-precision sines of its raw multiples would lose the animation's fine steps.
float turnAngle (double radiansPerSecond, double phase)
{
    return (float) std::fmod (radiansPerSecond * phase, juce::MathConstants<double>::twoPi);
}

// Needs at least one point, because the first is read before the end is tested.
juce::Path makePolyline (std::initializer_list<juce::Point<float>> points, bool closed)
{
    juce::Path path;
    auto it = points.begin();
    path.startNewSubPath (*it);

    while (++it != points.end())
        path.lineTo (*it);

    if (closed)
        path.closeSubPath();

    return path;
}

// Takes the colour as 0xRRGGBB; the opaque alpha byte added here is then replaced by the given
// alpha.
juce::Colour rgb (juce::uint32 rgbValue, float alpha)
{
    return juce::Colour (0xff000000 | rgbValue).withAlpha (alpha);
}
} // namespace

// Wing points are given as u outwards from the body and v downwards, and side (-1 or 1) mirrors u.
// With root (100, 200) and side -1 the base is (94, 200), so at (43, -59) lands on (51, 141). The
// angle is not mirrored, so the caller must pass opposite signs for the two wings.
WingPaths makeWingPaths (juce::Point<float> root, float side, float spread, float angle)
{
    const juce::Point<float> base { root.x + 6.0f * side, root.y };
    const auto at = [&] (float u, float v) { return juce::Point<float> { base.x + side * u, base.y + v }; };

    WingPaths wing;
    wing.outline = makePolyline ({ at (0, 1), at (43, -59), at (98, -124), at (182, -174), at (239, -159), at (206, -85),
                                   at (143, -40), at (202, -20), at (246, 60), at (164, 141), at (72, 91), at (24, 46) },
                                 true);

    const auto vein = [&] (std::initializer_list<juce::Point<float>> points) { wing.veins.addPath (makePolyline (points, false)); };
    vein ({ at (0, 1), at (98, -124), at (143, -40), at (0, 1), at (182, -174), at (206, -85), at (98, -124) });
    vein ({ at (0, 1), at (202, -20), at (164, 141), at (72, 91), at (202, -20), at (246, 60), at (72, 91) });
    vein ({ at (24, 46), at (164, 141) });
    vein ({ at (143, -40), at (206, -85) });
    vein ({ at (202, -20), at (143, -40) });
    vein ({ at (182, -174), at (130, -81), at (143, -40), at (72, 91), at (143, -40), at (164, 141) });
    vein ({ at (239, -159), at (109, -62) });
    vein ({ at (246, 60), at (117, 80), at (72, 91) });

    // Squeezed towards the base first (height kept), then turned about it.
    const auto transform = juce::AffineTransform::scale (spread, 1.0f, base.x, base.y)
                               .followedBy (juce::AffineTransform::rotation (angle, base.x, base.y));
    // Outline and veins take the same transform, or the veins would drift off the wing as it
    // folds.
    wing.outline.applyTransform (transform);
    wing.veins.applyTransform (transform);
    return wing;
}

// Built around the origin, with the closing line forming a straight edge on x = 0 where the two
// halves meet. The caller moves it into place.
juce::Path makeBodyHalfPath (bool rightSide)
{
    const float s = rightSide ? 1.0f : -1.0f;

    juce::Path half;
    half.startNewSubPath (0.0f, -145.0f);
    half.cubicTo (39.0f * s, -134.0f, 56.0f * s, -72.0f, 55.0f * s, 0.0f);
    half.cubicTo (55.0f * s, 88.0f, 27.0f * s, 139.0f, 0.0f, 154.0f);
    half.closeSubPath();
    return half;
}

// The clamp keeps the count within 2..4 for any decay, so callers can divide by it.
int getReverbRingCount (float decaySeconds)
{
    // roundToInt sends halves to the even neighbour: 7.5 s gives 2 rings, 22.5 s gives 4.
    return 2 + juce::roundToInt (2.0f * juce::jlimit (0.0f, 1.0f, decaySeconds / 30.0f));
}

// The ranges overlap, so one stage starts before the previous has finished. The results fill
// FigureShape by position and must follow the order of its fields.
FigureShape getFigureShape (float amount)
{
    return { smoothstep (amount, 0.18f, 0.48f), smoothstep (amount, 0.58f, 0.90f), smoothstep (amount, 0.22f, 0.40f),
             smoothstep (amount, 0.36f, 1.0f) };
}

// A flash that starts at full strength and dies away within each delay period. With 350 ms, mix 35
// and feedback 35 it starts at 0.4225 * 0.7075, about 0.30, and is down to about 0.003 half a
// period later. At 100 and 100 it peaks at 0.65.
float getDelayPulse (double phaseSeconds, float delayTimeMs, float delayMixPercent, float delayFeedbackPercent)
{
    // The 90 ms floor keeps the divisor above zero and limits the flashing to about 11 per second.
    const auto period = std::max (delayTimeMs * 0.001f, 0.09f);
    const auto withinPeriod = (float) (std::fmod (phaseSeconds, (double) period) / (double) period);
    const auto decay = std::exp (-9.0f * withinPeriod);
    return (0.3f + 0.0035f * delayMixPercent) * decay * (0.55f + 0.0045f * delayFeedbackPercent);
}

LifecycleDisplay::LifecycleDisplay (VelunorAudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : processor (processorToUse), apvts (state)
{
    // Clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
    setTitle ("Audio-reactive velunor display");
    // 33 ms is about 30 callbacks a second, which matches the clock step of 1/30 in timerCallback;
    // change the two together.
    startTimer (33);
}

LifecycleDisplay::~LifecycleDisplay() = default;

bool LifecycleDisplay::isParameterOn (const juce::String& id) const
{
    return getParameterValue (id) > 0.5f;
}

// Gives the value in the parameter's own units, not normalised to 0..1. An unknown id reads as 0,
// so isParameterOn reports it as off.
float LifecycleDisplay::getParameterValue (const juce::String& id) const
{
    if (auto* value = apvts.getRawParameterValue (id))
        return value->load();

    return 0.0f;
}

void LifecycleDisplay::timerCallback()
{
    const auto peak = juce::jlimit (0.0f, 1.0f, processor.getInputPeakLevel());
    // Rises faster than it falls: from 0 towards a peak of 1 the level goes 0.3, 0.51, 0.657,
    // while from 1 towards silence it goes 0.925, 0.856.
    smoothedLevel += (peak - smoothedLevel) * (peak > smoothedLevel ? 0.3f : 0.075f);
    // Counts callbacks rather than elapsed time, so late callbacks slow the animation instead of
    // making it jump.
    animationPhase += 1.0 / 30.0;
    repaint();
}

void LifecycleDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Point<float> centre { w * 0.5f, h * 0.5f + 14.0f };

    drawReverbRings (g, centre, smoothedLevel);
    // The limits at zero keep the area from turning negative while the component is smaller than
    // its margins.
    drawSignalWave (g, { 15.0f, 80.0f, std::max (w - 30.0f, 0.0f), std::max (h - 160.0f, 0.0f) }, smoothedLevel);
    drawLifecycleFigure (g, centre, smoothedLevel);

    const auto textWidth = (float) (getWidth() - 180);

    g.setGradientFill (juce::ColourGradient (palette::text, 170.0f, 0.0f, palette::lightViolet, 430.0f, 0.0f, false));
    g.setFont (getOxaniumBoldFont (30.0f));
    g.drawText ("VELUNOR", juce::Rectangle<float> (90.0f, 18.0f, textWidth, 34.0f), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff727b89));
    g.setFont (getBarlowCondensedMediumFont (10.0f));
    g.drawText ("S P E C T R A L   T R A N S F O R M A T I O N   E N G I N E",
                juce::Rectangle<float> (90.0f, 51.0f, textWidth, 16.0f), juce::Justification::centred, true);

    // The cast selects the 0..255 overload of withAlpha; a plain int would be ambiguous between
    // that and the float one.
    g.setColour (palette::cyan.withAlpha ((juce::uint8) 0x9e));
    g.fillEllipse (16.0f, 20.0f, 4.0f, 4.0f);

    g.setColour (juce::Colour (0xff596371));
    g.setFont (getRajdhaniMediumFont (9.0f));
    g.drawText ("INTERNAL SIGNAL", juce::Rectangle<float> (26.0f, 14.0f, 88.0f, 16.0f), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff171b22));
    g.fillRoundedRectangle (119.0f, 21.0f, 47.0f, 2.0f, 1.0f);
    g.setColour (palette::cyan.withAlpha ((juce::uint8) 0x75));
    g.fillRoundedRectangle (119.0f, 21.0f, std::max (47.0f * smoothedLevel, 0.0f), 2.0f, 1.0f);
}

void LifecycleDisplay::drawReverbRings (juce::Graphics& g, juce::Point<float> centre, float level)
{
    if (! isParameterOn (paramIds::reverbEnabled))
        return;

    // Size, damping and modulation are scaled from percent to 0..1; the decay stays in seconds.
    const auto size = getParameterValue (paramIds::reverbSize) * 0.01f;
    const auto decay = getParameterValue (paramIds::reverbDecay);
    const auto damping = getParameterValue (paramIds::reverbDamping) * 0.01f;
    const auto modulation = getParameterValue (paramIds::reverbModulation) * 0.01f;

    const int count = getReverbRingCount (decay);
    const auto speed = 0.025f + 0.025f * modulation;
    const auto reach = 90.0f + 115.0f * size;
    const auto glow = 0.024f + 0.045f * level;
    const auto dampingFactor = 1.0f - 0.48f * damping;

    for (int i = count - 1; i >= 0; --i)
    {
        // Spreads the rings evenly over one outward trip and wraps them at its end. With two rings
        // and no modulation a trip takes 40 s, so at clock 10 they stand at 0.25 and 0.75; the
        // alpha below reaches zero at 1, which hides the jump back to the inner radius.
        const auto t = (float) std::fmod ((double) ((float) i / (float) count) + (double) speed * animationPhase, 1.0);
        const auto radius = 72.0f + reach * t;
        const auto alpha = std::pow (1.0f - t, 1.6f) * glow * dampingFactor;
        // At most 0.025 radians, and none without modulation. Adding i shifts the sway from ring
        // to ring.
        const auto tilt = std::sin (turnAngle (0.32, animationPhase) + (float) i) * modulation * 0.025f;

        juce::Path ring;

        for (int k = 0; k < 8; ++k)
        {
            // Eight corners an eighth of a turn apart; the offset of pi / 8 puts flat edges, not
            // corners, at the top and sides.
            const auto theta = (float) k * 2.0f * pi * 0.125f + 0.3926991f;
            const juce::Point<float> p { centre.x + radius * std::cos (theta), centre.y + 0.68f * radius * std::sin (theta) };

            if (k == 0)
                ring.startNewSubPath (p);
            else
                ring.lineTo (p);
        }

        ring.closeSubPath();
        ring.applyTransform (juce::AffineTransform::rotation (tilt, centre.x, centre.y));

        g.setColour (rgb (0x8a8fb4, alpha));
        g.strokePath (ring, juce::PathStrokeType (0.75f));
    }
}

// The curve is synthetic, not the audio waveform: the input affects just its height and opacity.
void LifecycleDisplay::drawSignalWave (juce::Graphics& g, juce::Rectangle<float> area, float level)
{
    const auto midY = area.getY() + 0.5f * area.getHeight();
    const auto amplitude = 4.0f + 18.0f * level;
    const auto fastTurn = turnAngle (5.2, animationPhase);
    const auto slowTurn = turnAngle (1.0, animationPhase);

    juce::Path wave;

    for (int i = 0; i <= 92; ++i)
    {
        // u runs from 0 to 1 inclusive, so sin (pi * u) pins both ends to the middle line. At
        // level 0.5 the amplitude is 13 and the slow factor at most 0.52, so the wave strays less
        // than 7 pixels.
        const auto u = (float) i / 92.0f;
        const juce::Point<float> p { area.getX() + u * area.getWidth(),
                                     midY
                                         + std::sin (0.46f * (float) i + fastTurn) * amplitude * std::sin (pi * u)
                                               * (0.32f + 0.2f * std::sin (0.13f * (float) i + slowTurn)) };

        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }

    const auto strength = 0.08f + 0.16f * level;
    juce::ColourGradient gradient (palette::cyan.withAlpha (0.0f), area.getX(), midY, palette::violet.withAlpha (0.0f),
                                   area.getRight(), midY, false);
    gradient.addColour (0.28, palette::cyan.withAlpha (strength));
    gradient.addColour (0.7, palette::violet.withAlpha (strength));

    g.setGradientFill (gradient);
    g.strokePath (wave, juce::PathStrokeType (0.9f));
}

void LifecycleDisplay::drawLifecycleFigure (juce::Graphics& g, juce::Point<float> centre, float level)
{
    const auto cx = centre.x, cy = centre.y;
    const auto amount = isParameterOn (paramIds::shimmerEnabled) ? getParameterValue (paramIds::shimmerAmount) * 0.01f : 0.0f;
    const auto shape = getFigureShape (amount);

    const auto pulse = isParameterOn (paramIds::delayEnabled)
                           ? getDelayPulse (animationPhase, getParameterValue (paramIds::delayTimeMs),
                                            getParameterValue (paramIds::delayMix), getParameterValue (paramIds::delayFeedback))
                           : 0.0f;

    const auto figureScale = (1.0f + 0.016f * pulse + 0.012f * level) * 0.84f;

    // Undoes the scaling on every way out, including the early return further down.
    juce::Graphics::ScopedSaveState savedState (g);
    g.addTransform (juce::AffineTransform::scale (figureScale, figureScale, cx, cy));

    // For the 0.30 flash worked out at getDelayPulse, the ellipse is dropped about 130 ms into the
    // period.
    if (pulse > 0.01f)
    {
        const auto k = 1.0f + 0.1f * pulse;
        g.setColour (palette::cyan.withAlpha (0.055f * pulse));
        g.drawEllipse (juce::Rectangle<float> (260.0f * k, 330.0f * k).withCentre (centre), 0.7f);
    }

    if (const auto reveal = shape.wingReveal; reveal > 0.0f)
    {
        // The winged figure rises 17 units into place as it appears.
        const auto ny = cy + 17.0f * (1.0f - reveal);
        const juce::Point<float> root { cx, ny };
        const auto spread = 0.08f + 0.92f * shape.wingSpread;
        // Folded wings are tilted 32 degrees with their tips raised, and open ones not at all. At
        // a wingSpread of 0.5 they have 0.54 of their width and a tilt of 16 degrees.
        const auto angle = (1.0f - shape.wingSpread) * 32.0f * 0.0174532924f;

        const auto left = makeWingPaths (root, -1.0f, spread, angle);
        const auto right = makeWingPaths (root, 1.0f, spread, -angle);

        g.setGradientFill (juce::ColourGradient (rgb (0x40235e, 0.54f * reveal), cx, ny - 100.0f, rgb (0x07090d, 0.92f * reveal), cx,
                                                 ny + 125.0f, false));
        g.fillPath (left.outline);
        g.fillPath (right.outline);

        g.setColour (palette::lightViolet.withAlpha ((0.18f + 0.3f * shape.wingSpread) * reveal));
        g.strokePath (left.outline, juce::PathStrokeType (1.15f));
        g.strokePath (right.outline, juce::PathStrokeType (1.15f));

        g.setColour (palette::text.withAlpha ((0.1f + 0.3f * shape.wingSpread) * reveal));
        g.strokePath (left.veins, juce::PathStrokeType (0.72f));
        g.strokePath (right.veins, juce::PathStrokeType (0.72f));

        // Filled after the wings, so it covers the place where they join.
        const auto torso = makePolyline ({ { cx, ny - 45.0f }, { cx - 20.0f, ny - 21.0f }, { cx - 13.0f, ny + 169.0f },
                                           { cx, ny + 199.0f }, { cx + 13.0f, ny + 169.0f }, { cx + 20.0f, ny - 21.0f } },
                                         true);
        g.setColour (rgb (0x202631, reveal));
        g.fillPath (torso);
        g.setColour (palette::text.withAlpha (0.46f * reveal));
        g.strokePath (torso, juce::PathStrokeType (0.9f));
        g.drawEllipse (cx - 9.5f, ny - 74.5f, 19.0f, 19.0f, 1.0f);

        g.setColour (palette::text.withAlpha (0.58f * reveal));
        g.strokePath (makePolyline ({ { cx - 13.0f, ny - 22.0f }, { cx - 6.0f, ny - 28.0f }, { cx, ny - 22.0f },
                                      { cx + 6.0f, ny - 28.0f }, { cx + 13.0f, ny - 22.0f } },
                                    false),
                      juce::PathStrokeType (1.0f));
    }

    // The halves are drawn over the wings and fade as halfFade grows; once nearly invisible they
    // are skipped.
    const auto presence = 1.0f - shape.halfFade;

    if (presence <= 0.01f)
        return;

    for (const auto side : { -1.0f, 1.0f })
    {
        // Turns the half about its own origin before moving it; the other order would swing it
        // around the component's corner. Fully split, the top of the seam moves about 33.5 units
        // outwards and the bottom about 3.6, so the halves open like a V.
        const auto toFigure = juce::AffineTransform::rotation (side * shape.halfSplit * 0.1f)
                                  .translated (cx + side * shape.halfSplit * 19.0f, cy);
        auto half = makeBodyHalfPath (side > 0.0f);
        half.applyTransform (toFigure);

        // One gradient for both halves: the left half lies on its lighter end.
        g.setGradientFill (juce::ColourGradient (rgb (0x29303b, 0.82f * presence), cx - 55.0f, cy, rgb (0x080a0f, 0.96f * presence),
                                                 cx + 55.0f, cy, false));
        g.fillPath (half);

        g.setColour ((side < 0.0f ? palette::lightCyan : palette::lightViolet).withAlpha (0.52f * presence));
        g.strokePath (half, juce::PathStrokeType (1.1f));

        g.setColour (palette::muted.withAlpha (0.19f * presence));

        for (int j = 0; j < 6; ++j)
        {
            // Six ribs from y = -100 to 110, shorter towards the ends: 34 long at -100 and 45.76
            // at -16. Their end points go through toFigure as well, so they move with the half.
            const auto y = 42.0f * (float) j - 100.0f;
            const auto length = 48.0f - 0.14f * std::abs (y);
            const auto inner = juce::Point<float> (0.0f, y).transformedBy (toFigure);
            const auto outer = juce::Point<float> (side * length, y + 3.0f * side).transformedBy (toFigure);
            g.drawLine (inner.x, inner.y, outer.x, outer.y, 0.65f);
        }
    }
}
} // namespace velunor

// Draws the editor's five images and writes them as plain PNG files (header, image data and end
// chunks only) into the folder given on the command line. Everything is computed from fixed seeds,
// so a run on the same JUCE build gives the same files again.
//
// The geometry follows the editor's fixed layout: the background carries the faceplate, the four
// stage panels, the display window and the master row under the controls the editor places there;
// the knob face is drawn upright with its pointer at 12 o'clock and rotated by the look-and-feel;
// only the region x 40..560, y 45..175 of a button plate is ever shown, stretched over a button.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
using namespace juce;

const Colour cyan (0xff42d9ff), lightCyan (0xff96edff), violet (0xff944cff), lightViolet (0xffc190ff);

constexpr float pi = MathConstants<float>::pi;

//==============================================================================
// Textures

// Brush strokes along the rows: white noise smeared sideways, each row with its own strength and
// a slowly wandering offset. Values have a mean near 0 and an RMS of 1.
std::vector<float> makeBrushedNoise (int w, int h, int64 seed, int radius)
{
    Random random (seed);
    std::vector<float> out ((size_t) (w * h)), row ((size_t) w), smeared ((size_t) w);
    float offset = 0.0f;

    for (int y = 0; y < h; ++y)
    {
        for (auto& v : row)
            v = 2.0f * random.nextFloat() - 1.0f;

        for (int pass = 0; pass < 2; ++pass)
        {
            for (int x = 0; x < w; ++x)
            {
                float sum = 0.0f;

                for (int k = -radius; k <= radius; ++k)
                    sum += row[(size_t) ((x + k + w) % w)]; // wrapped, so the ends look like the middle

                smeared[(size_t) x] = sum / (float) (2 * radius + 1);
            }

            std::swap (row, smeared);
        }

        const auto strength = 0.5f + random.nextFloat();
        offset = 0.7f * offset + 0.3f * (2.0f * random.nextFloat() - 1.0f);

        for (int x = 0; x < w; ++x)
            out[(size_t) (y * w + x)] = strength * row[(size_t) x] * std::sqrt ((float) (2 * radius + 1)) + offset;
    }

    double sumOfSquares = 0.0;

    for (auto v : out)
        sumOfSquares += (double) v * v;

    const auto scale = (float) (1.0 / std::sqrt (sumOfSquares / (double) out.size()));

    for (auto& v : out)
        v *= scale;

    return out;
}

// The noise as an overlay: white where it is positive, black where negative, its alpha the
// noise times the strength.
Image makeBrushedOverlay (int w, int h, int64 seed, int radius, float strength)
{
    const auto noise = makeBrushedNoise (w, h, seed, radius);
    Image overlay (Image::ARGB, w, h, true);
    Image::BitmapData pixels (overlay, Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto n = noise[(size_t) (y * w + x)] * strength;
            pixels.setPixelColour (x, y, (n > 0 ? Colours::white : Colours::black).withAlpha (jmin (1.0f, std::abs (n))));
        }

    return overlay;
}

void drawClipped (Graphics& g, const Path& clip, const Image& image)
{
    Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);
    g.drawImageAt (image, 0, 0);
}

// A soft glow: the shape filled, then blurred with a Gaussian kernel over its surroundings.
void drawGlow (Graphics& g, const Path& shape, Colour colour, int w, int h, int radius)
{
    Image glow (Image::ARGB, w, h, true);
    {
        Graphics sg (glow);
        sg.setColour (colour);
        sg.fillPath (shape);
    }

    ImageConvolutionKernel kernel (2 * radius + 1);
    kernel.createGaussianBlur ((float) radius / 2.0f);
    const auto area = shape.getBounds().getSmallestIntegerContainer().expanded (2 * radius).getIntersection (glow.getBounds());
    kernel.applyToImage (glow, glow, area);
    g.drawImageAt (glow, 0, 0);
}

Path roundedRect (Rectangle<float> r, float corner)
{
    Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

//==============================================================================
// Background, 1220 x 790, no alpha

// An engraved line: a dark cut with a lit lower lip.
void drawEngravedLine (Graphics& g, Point<float> from, Point<float> to)
{
    const auto lip = from.x == to.x ? Point<float> (1.0f, 0.0f) : Point<float> (0.0f, 1.0f);
    g.setColour (Colour (0xff020304));
    g.drawLine ({ from, to }, 1.0f);
    g.setColour (Colour (0xff222831));
    g.drawLine ({ from + lip, to + lip }, 1.0f);
}

void drawScrew (Graphics& g, Point<float> centre, float angle)
{
    const auto r = 5.0f;
    const auto disc = Rectangle<float> (2 * r, 2 * r).withCentre (centre);
    g.setColour (Colour (0xff010102));
    g.fillEllipse (disc.expanded (1.2f));
    g.setGradientFill (ColourGradient (Colour (0xff3a404a), centre.x - r, centre.y - r,
                                       Colour (0xff0c0e11), centre.x + r, centre.y + r, false));
    g.fillEllipse (disc);
    g.setColour (Colours::white.withAlpha (0.10f));
    g.drawEllipse (disc.reduced (0.5f), 0.8f);

    const auto slot = Point<float> (std::cos (angle), std::sin (angle)) * (r - 1.5f);
    g.setColour (Colour (0xff050608));
    g.drawLine ({ centre - slot, centre + slot }, 1.6f);
    g.setColour (Colours::white.withAlpha (0.08f));
    g.drawLine ({ centre - slot + Point<float> (0.0f, 1.0f), centre + slot + Point<float> (0.0f, 1.0f) }, 0.6f);
}

// A raised panel with an optional title band and a short lit accent on its top edge.
void drawPanel (Graphics& g, Rectangle<float> r, float bandHeight, Colour accent, float accentX, const Image& brushed)
{
    const auto corner = 7.0f;
    const auto body = roundedRect (r, corner);

    DropShadow (Colours::black.withAlpha (0.8f), 14, { 0, 4 }).drawForPath (g, body);

    g.setGradientFill (ColourGradient::vertical (Colour (0xff13161c), r.getY(), Colour (0xff0a0c10), r.getBottom()));
    g.fillPath (body);
    drawClipped (g, body, brushed);

    if (bandHeight > 0.0f)
    {
        Path band;
        band.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), bandHeight, corner, corner, true, true, false, false);
        g.setGradientFill (ColourGradient::vertical (Colour (0xff1a1e26), r.getY(), Colour (0xff111419), r.getY() + bandHeight));
        g.fillPath (band);
        drawClipped (g, band, brushed);
        drawEngravedLine (g, { r.getX() + 1.0f, r.getY() + bandHeight - 0.5f }, { r.getRight() - 1.0f, r.getY() + bandHeight - 0.5f });
    }

    // The frame: a dark outer edge, a fine lit line along the top, a mid-grey outline.
    g.setColour (Colours::black.withAlpha (0.9f));
    g.drawRoundedRectangle (r.expanded (0.5f), corner + 0.5f, 1.0f);
    g.setColour (Colour (0xff272d36));
    g.drawRoundedRectangle (r.reduced (0.5f), corner - 0.5f, 1.0f);
    g.setGradientFill (ColourGradient::vertical (Colours::white.withAlpha (0.13f), r.getY(), Colours::transparentWhite, r.getY() + 26.0f));
    g.drawRoundedRectangle (r.reduced (1.5f), corner - 1.5f, 1.0f);

    if (accentX > 0.0f)
    {
        const auto bar = Rectangle<float> (accentX, r.getY() - 0.5f, 22.0f, 2.0f);
        drawGlow (g, roundedRect (bar.expanded (1.0f, 0.5f), 1.0f), accent.withAlpha (0.8f), 1220, 790, 5);
        g.setColour (accent.withAlpha (0.95f));
        g.fillRoundedRectangle (bar, 1.0f);
    }
}

// A field of round perforations in a shallow recess, for a panel's free lower part.
void drawGrille (Graphics& g, Rectangle<float> area)
{
    g.setColour (Colour (0xff07080b));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (Colour (0xff1d222a));
    g.drawLine (area.getX() + 4.0f, area.getBottom() + 0.5f, area.getRight() - 4.0f, area.getBottom() + 0.5f, 1.0f);

    const auto pitch = 7.0f, hole = 3.4f;
    const auto inner = area.reduced (7.0f, 6.0f);
    const auto columns = (int) (inner.getWidth() / pitch);
    const auto rows = (int) (inner.getHeight() / (pitch * 0.866f));
    const auto left = inner.getCentreX() - 0.5f * (float) (columns - 1) * pitch;
    const auto top = inner.getCentreY() - 0.5f * (float) (rows - 1) * pitch * 0.866f;

    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns - (row % 2); ++column)
        {
            const auto centre = Point<float> (left + pitch * ((float) column + 0.5f * (float) (row % 2)),
                                              top + pitch * 0.866f * (float) row);
            const auto disc = Rectangle<float> (hole, hole).withCentre (centre);
            g.setColour (Colour (0xff1a1f26));
            g.fillEllipse (disc.translated (0.0f, 0.7f));
            g.setColour (Colour (0xff000000));
            g.fillEllipse (disc);
        }
}

// The display window: a recess of near-black glass with a fine grid centred on the display's
// figure, scale marks along its sides and corner brackets.
void drawDisplayWindow (Graphics& g, Rectangle<float> r, Point<float> centre)
{
    const auto window = roundedRect (r, 8.0f);

    g.setColour (Colour (0xff20252d));
    g.drawRoundedRectangle (r.expanded (1.5f).translated (0.0f, 0.5f), 9.5f, 1.0f);
    g.setColour (Colours::black);
    g.drawRoundedRectangle (r.expanded (0.5f), 8.5f, 1.2f);

    g.setGradientFill (ColourGradient (Colour (0xff0c1219), centre.x, centre.y, Colour (0xff030405), centre.x + 380.0f, centre.y, true));
    g.fillPath (window);

    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (window);

        const auto pitch = 25.0f;
        g.setColour (cyan.withAlpha (0.035f));

        for (auto x = centre.x - pitch * std::floor ((centre.x - r.getX()) / pitch); x < r.getRight(); x += pitch)
            g.fillRect (x - 0.5f, r.getY(), 1.0f, r.getHeight());

        for (auto y = centre.y - pitch * std::floor ((centre.y - r.getY()) / pitch); y < r.getBottom(); y += pitch)
            g.fillRect (r.getX(), y - 0.5f, r.getWidth(), 1.0f);

        g.setColour (cyan.withAlpha (0.05f));
        g.fillRect (centre.x - 0.5f, r.getY(), 1.0f, r.getHeight());
        g.fillRect (r.getX(), centre.y - 0.5f, r.getWidth(), 1.0f);

        // The glass sits below the faceplate: shade its upper edge and sides.
        g.setGradientFill (ColourGradient::vertical (Colours::black.withAlpha (0.6f), r.getY(), Colours::transparentBlack, r.getY() + 24.0f));
        g.fillRect (r.withHeight (24.0f));
        g.setGradientFill (ColourGradient::horizontal (Colours::black.withAlpha (0.45f), r.getX(), Colours::transparentBlack, r.getX() + 16.0f));
        g.fillRect (r.withWidth (16.0f));
        g.setGradientFill (ColourGradient::horizontal (Colours::transparentBlack, r.getRight() - 16.0f, Colours::black.withAlpha (0.45f), r.getRight()));
        g.fillRect (r.withLeft (r.getRight() - 16.0f));
    }

    for (auto y = centre.y - 20.0f * std::floor ((centre.y - r.getY() - 30.0f) / 20.0f); y < r.getBottom() - 30.0f; y += 20.0f)
    {
        const auto major = std::abs (std::fmod (y - centre.y, 100.0f)) < 1.0f;
        const auto length = major ? 7.0f : 4.0f;
        g.setColour (cyan.withAlpha (major ? 0.32f : 0.16f));
        g.fillRect (r.getX() + 3.0f, y - 0.5f, length, 1.0f);
        g.fillRect (r.getRight() - 3.0f - length, y - 0.5f, length, 1.0f);
    }

    const auto arm = 14.0f, inset = 3.5f;
    g.setColour (cyan.withAlpha (0.38f));

    for (auto corner : { r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight() })
    {
        const auto sx = corner.x < r.getCentreX() ? 1.0f : -1.0f;
        const auto sy = corner.y < r.getCentreY() ? 1.0f : -1.0f;
        const auto p = corner + Point<float> (sx * inset, sy * inset);
        Path bracket;
        bracket.startNewSubPath (p.x + sx * arm, p.y);
        bracket.lineTo (p);
        bracket.lineTo (p.x, p.y + sy * arm);
        g.strokePath (bracket, PathStrokeType (1.2f));
    }
}

Image makeBackground()
{
    const int w = 1220, h = 790;
    Image image (Image::RGB, w, h, true);
    Graphics g (image);

    const auto brushed = makeBrushedOverlay (w, h, 0x51a7e, 40, 0.022f);
    const auto coarse = makeBrushedOverlay (w, h, 0x0b5e7, 90, 0.03f);

    g.setGradientFill (ColourGradient::vertical (Colour (0xff0b0d11), 0.0f, Colour (0xff050609), (float) h));
    g.fillAll();
    g.drawImageAt (coarse, 0, 0);

    // Header plate with recesses for the preset bar and the BYPASS button.
    const auto header = Rectangle<float> (17.0f, 12.0f, 1191.0f, 54.0f);
    drawPanel (g, header, 0.0f, cyan, 0.0f, brushed);

    for (auto well : { Rectangle<float> (647.0f, 21.0f, 303.0f, 36.0f), Rectangle<float> (1089.0f, 21.0f, 84.0f, 36.0f) })
    {
        g.setColour (Colour (0xff06070a));
        g.fillRoundedRectangle (well, 6.0f);
        g.setColour (Colours::black);
        g.drawRoundedRectangle (well.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (Colour (0xff232932));
        g.drawLine (well.getX() + 6.0f, well.getBottom() + 0.5f, well.getRight() - 6.0f, well.getBottom() + 0.5f, 1.0f);
    }

    // A lit mark centred under the logo, which the editor centres on the faceplate's middle.
    const auto mark = Rectangle<float> (24.0f, 1.5f).withCentre ({ 0.5f * (float) w, 59.25f });
    drawGlow (g, roundedRect (mark.expanded (2.0f, 1.0f), 1.0f), cyan.withAlpha (0.5f), w, h, 5);
    g.setColour (cyan.withAlpha (0.85f));
    g.fillRoundedRectangle (mark, 0.75f);

    // Stage panels: rhythm modulator and delay on the left, reverb and shimmer on the right, each
    // with its title band and its accent above the badge. The badge, title and enable switch sit
    // 7 pixels below a panel's top edge (rows 102..122 and 433..453), so each band is as tall as
    // centres that row in it; the upper band ends above the rhythm panel's first section label.
    drawPanel (g, { 17.0f, 95.0f, 283.0f, 325.0f }, 34.0f, cyan, 29.0f, brushed);
    drawPanel (g, { 17.0f, 426.0f, 283.0f, 309.0f }, 35.0f, cyan, 29.0f, brushed);
    drawPanel (g, { 925.0f, 95.0f, 283.0f, 325.0f }, 34.0f, cyan, 937.0f, brushed);
    drawPanel (g, { 925.0f, 426.0f, 283.0f, 309.0f }, 35.0f, violet, 937.0f, brushed);

    drawGrille (g, { 941.0f, 340.0f, 251.0f, 66.0f });
    drawGrille (g, { 941.0f, 616.0f, 251.0f, 104.0f });

    // The glass starts level with the panels beside it; the display above it draws nothing in its
    // top 6 pixels. Its grid is centred where the display centres its figure: 14 pixels below the
    // middle of the display's 309, 89, 602 x 539.
    drawDisplayWindow (g, { 309.0f, 95.0f, 602.0f, 533.0f }, { 610.0f, 89.0f + 539.0f * 0.5f + 14.0f });

    // Master row: its label on the left, engraved dividers between the three knobs.
    drawPanel (g, { 309.0f, 640.0f, 602.0f, 95.0f }, 0.0f, cyan, 329.0f, brushed);

    for (auto x : { 430.5f, 545.5f, 674.5f, 802.5f })
        drawEngravedLine (g, { x, 654.0f }, { x, 722.0f });

    // Footer: a vent of slots between two engraved lines, and the faceplate's screws.
    for (int i = 0; i < 31; ++i)
    {
        const auto slot = Rectangle<float> (2.4f, 12.0f).withCentre ({ 610.0f + 8.0f * (float) (i - 15), 761.0f });
        g.setColour (Colour (0xff1a1f26));
        g.fillRoundedRectangle (slot.translated (0.0f, 0.8f), 1.2f);
        g.setColour (Colours::black);
        g.fillRoundedRectangle (slot, 1.2f);
    }

    drawEngravedLine (g, { 48.0f, 761.0f }, { 472.0f, 761.0f });
    drawEngravedLine (g, { 748.0f, 761.0f }, { 1177.0f, 761.0f });

    drawScrew (g, { 32.0f, 39.0f }, 0.45f);
    drawScrew (g, { 1193.0f, 39.0f }, 2.1f);
    drawScrew (g, { 32.0f, 762.0f }, 1.2f);
    drawScrew (g, { 1193.0f, 762.0f }, -0.3f);

    return image;
}

//==============================================================================
// Logo, 592 x 380 with alpha: an octagonal ring with a tail, flanked by swept blades.

Image makeLogo()
{
    const int w = 592, h = 380;
    const auto centre = Point<float> (296.0f, 186.0f);
    Image image (Image::ARGB, w, h, true);
    Graphics g (image);

    Path ring;
    ring.setUsingNonZeroWinding (false);

    for (auto radius : { 142.0f, 102.0f })
    {
        for (int k = 0; k < 8; ++k)
        {
            const auto a = pi / 8.0f + (float) k * pi / 4.0f;
            const auto p = centre + Point<float> (std::sin (a), -std::cos (a)) * radius;

            if (k == 0)
                ring.startNewSubPath (p);
            else
                ring.lineTo (p);
        }

        ring.closeSubPath();
    }

    Path tail;
    tail.addRectangle (-15.0f, -60.0f, 30.0f, 120.0f); // crosses the ring's lower right side: a Q
    tail.applyTransform (AffineTransform::rotation (-pi / 4.0f).translated (centre + Point<float> (112.0f, 112.0f)));

    Path core;
    core.startNewSubPath (centre.x, centre.y - 34.0f);
    core.lineTo (centre.x + 24.0f, centre.y);
    core.lineTo (centre.x, centre.y + 34.0f);
    core.lineTo (centre.x - 24.0f, centre.y);
    core.closeSubPath();

    Path blades;

    for (auto side : { -1.0f, 1.0f })
    {
        auto x = [&] (float offset) { return centre.x + side * offset; };
        blades.startNewSubPath (x (128.0f), centre.y - 20.0f);
        blades.lineTo (x (262.0f), centre.y + 2.0f);
        blades.lineTo (x (262.0f), centre.y + 6.0f);
        blades.lineTo (x (132.0f), centre.y + 16.0f);
        blades.closeSubPath();

        blades.startNewSubPath (x (118.0f), centre.y + 40.0f);
        blades.lineTo (x (210.0f), centre.y + 52.0f);
        blades.lineTo (x (210.0f), centre.y + 55.0f);
        blades.lineTo (x (108.0f), centre.y + 62.0f);
        blades.closeSubPath();
    }

    Path all (ring);
    all.addPath (tail);
    all.addPath (core);
    all.addPath (blades);

    drawGlow (g, all, cyan.withAlpha (0.45f), w, h, 12);

    ColourGradient metal (lightCyan, 150.0f, 40.0f, lightViolet, 460.0f, 340.0f, false);
    metal.addColour (0.45, cyan);

    for (auto* part : { &ring, &tail, &core, &blades })
    {
        g.setGradientFill (metal);
        g.fillPath (*part);

        // A bright upper edge on every part, as light catching a bevel.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (*part);
        g.setColour (Colours::white.withAlpha (0.35f));
        g.strokePath (*part, PathStrokeType (5.0f), AffineTransform::translation (0.0f, 3.0f));
    }

    return image;
}

//==============================================================================
// Knob face, 630 x 630 with alpha: a machined cap seen from above.
//
// The editor draws the face turned into knobs of 34 to 46 pixels, and the renderer takes one
// sample of the face per pixel it draws: 14 to 18 face pixels apart. A detail narrower than
// that falls now on a sample and now between two, and shows as a line broken into steps and
// gaps. So every part of the cap is a few screen pixels wide, and the face is blurred by about
// half a screen pixel before it is stored, leaving nothing finer for the samples to miss.

constexpr float knobScreenPixel = 630.0f / 34.0f; // face pixels per pixel of the smallest knob

// The cap's colour at an offset in face pixels from its centre. Angles are measured clockwise
// from 12 o'clock; the light comes from the upper left. Past the cap's edge the lower rim goes
// on, so that the blur brings no dark seam in from outside.
Colour knobColour (float dx, float dy, const std::vector<float>& ringNoise)
{
    const auto r = std::sqrt (dx * dx + dy * dy);
    const auto theta = std::atan2 (dx, -dy);
    const auto light = -pi / 4.0f;
    const auto lit = 0.5f + 0.5f * std::cos (theta - light);

    float value;
    float tint = 1.0f; // the cap is faintly cool

    if (std::abs (dx) < 15.0f && dy > -224.0f && dy < -96.0f)
    {
        value = 0.9f; // the pointer, a lacquered line
        tint = 0.98f;
    }
    else if (std::abs (dx) < 26.0f && dy > -234.0f && dy < -86.0f)
    {
        value = 0.03f; // the groove the pointer sits in
    }
    else if (r < 24.0f)
    {
        value = r > 18.0f ? 0.26f * lit + 0.05f : 0.08f; // centre dimple and its rim
    }
    else if (r < 234.0f)
    {
        const auto spin = std::pow (std::abs (std::cos (theta - light)), 8.0f);
        const auto cross = std::pow (std::abs (std::sin (theta - light)), 10.0f);
        const auto rings = ringNoise[(size_t) (r * 4.0f)];
        value = 0.14f + 0.16f * spin + 0.04f * cross + 0.022f * rings - 0.04f * (r / 234.0f) * (r / 234.0f);
    }
    else if (r < 244.0f)
    {
        value = 0.02f; // the cut between face and chamfer
    }
    else if (r < 264.0f)
    {
        const auto t = (r - 244.0f) / 20.0f;
        value = 0.10f + 0.34f * std::pow (lit, 2.0f) * (1.0f - 0.4f * t);
    }
    else if (r < 298.0f)
    {
        const auto ridge = std::pow (0.5f + 0.5f * std::cos (36.0f * theta), 2.0f); // knurls about three screen pixels apart
        value = 0.06f + 0.08f * lit + 0.10f * ridge * (0.35f + 0.65f * lit);
    }
    else
    {
        value = 0.03f + 0.04f * lit; // the lower rim, mostly in shadow
    }

    return Colour::fromFloatRGBA (value * 0.95f * tint, value * 0.98f * tint, value * 1.05f, 1.0f);
}

Image makeKnob()
{
    const int size = 630;
    const auto centre = 0.5f * (float) size;
    const auto edge = 306.0f;

    Random random (0x6b0b);
    std::vector<float> ringNoise (size_t (4 * 320), 0.0f);
    float smooth = 0.0f;

    for (auto& v : ringNoise)
    {
        smooth = 0.6f * smooth + 0.4f * (2.0f * random.nextFloat() - 1.0f);
        v = 2.0f * smooth;
    }

    // The colours everywhere, four samples to a pixel, then blurred; the cap's round edge is cut
    // afterwards, sharp.
    Image colours (Image::RGB, size, size, false);
    const float offsets[] = { 0.25f, 0.75f };

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float r = 0, g = 0, b = 0;

            for (auto ox : offsets)
                for (auto oy : offsets)
                {
                    const auto c = knobColour ((float) x + ox - centre, (float) y + oy - centre, ringNoise);
                    r += 0.25f * c.getFloatRed();
                    g += 0.25f * c.getFloatGreen();
                    b += 0.25f * c.getFloatBlue();
                }

            colours.setPixelAt (x, y, Colour::fromFloatRGBA (r, g, b, 1.0f));
        }

    const auto sigma = 0.4f * knobScreenPixel;
    ImageConvolutionKernel kernel (2 * (int) std::ceil (3.0f * sigma) + 1);
    kernel.createGaussianBlur (sigma);
    Image blurred (Image::RGB, size, size, false);
    kernel.applyToImage (blurred, colours, colours.getBounds());

    Image image (Image::ARGB, size, size, true);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float coverage = 0.0f;

            for (auto ox : offsets)
                for (auto oy : offsets)
                    coverage += 0.25f * jlimit (0.0f, 1.0f, edge - Point<float> ((float) x + ox - centre, (float) y + oy - centre).getDistanceFromOrigin());

            if (coverage > 0.0f)
                image.setPixelAt (x, y, blurred.getPixelAt (x, y).withAlpha (coverage));
        }

    return image;
}

//==============================================================================
// Button plates, 225 high with alpha: a bevelled brushed-metal plate; the on-plate is lit from
// within. The face covers the shown region x 40..560, y 45..175 with 4 pixels to spare.

Image makePlate (int width, bool lit)
{
    const int h = 225;
    Image image (Image::ARGB, width, h, true);
    Graphics g (image);

    const auto body = Rectangle<float> (24.0f, 29.0f, 552.0f, 162.0f);
    const auto face = Rectangle<float> (36.0f, 41.0f, 528.0f, 138.0f);
    const auto bodyPath = roundedRect (body, 32.0f);
    const auto facePath = roundedRect (face, 26.0f);

    if (lit)
        drawGlow (g, roundedRect (body.expanded (4.0f), 34.0f), cyan.withAlpha (0.45f), width, h, 12);

    DropShadow (Colours::black.withAlpha (0.85f), 16, { 0, 6 }).drawForPath (g, bodyPath);

    // The bevel: lit along the top, falling into shadow at the bottom.
    g.setGradientFill (ColourGradient::vertical (Colour (lit ? 0xff3d5a64 : 0xff3a414b), body.getY(),
                                                 Colour (0xff050607), body.getBottom()));
    g.fillPath (bodyPath);
    g.setColour (Colours::black);
    g.strokePath (bodyPath, PathStrokeType (1.5f));

    ColourGradient faceFill = lit ? ColourGradient::vertical (Colour (0xff143e4d), face.getY(), Colour (0xff081c23), face.getBottom())
                                  : ColourGradient::vertical (Colour (0xff22272e), face.getY(), Colour (0xff0c0e12), face.getBottom());
    faceFill.addColour (0.45, lit ? Colour (0xff0f2f3b) : Colour (0xff15181d));
    g.setGradientFill (faceFill);
    g.fillPath (facePath);

    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (facePath);

        if (lit)
        {
            g.setGradientFill (ColourGradient (cyan.withAlpha (0.22f), face.getCentreX(), face.getCentreY() + 8.0f,
                                               cyan.withAlpha (0.0f), face.getCentreX() + 300.0f, face.getCentreY() + 8.0f, true));
            g.fillRect (face);
        }

        // A soft sheen band across the upper third, as on brushed metal lit from above.
        auto sheen = ColourGradient::vertical (Colours::white.withAlpha (0.0f), face.getY() + 12.0f,
                                               Colours::white.withAlpha (0.0f), face.getY() + 70.0f);
        sheen.addColour (0.5, Colours::white.withAlpha (lit ? 0.05f : 0.06f));
        g.setGradientFill (sheen);
        g.fillRect (face);

        g.drawImageAt (makeBrushedOverlay (width, h, lit ? 0x0a11 : 0x0f0f, 60, lit ? 0.04f : 0.045f), 0, 0);

        // The machined top edge of the face catches the light.
        g.setColour ((lit ? lightCyan : Colours::white).withAlpha (lit ? 0.30f : 0.16f));
        g.fillRect (face.getX(), 45.0f, face.getWidth(), 1.5f);
    }

    g.setColour (Colours::black.withAlpha (0.9f));
    g.strokePath (facePath, PathStrokeType (1.2f));

    return image;
}

//==============================================================================
// PNG output without the sBIT chunk JUCE adds (or any other ancillary chunk).

bool writePlainPng (const Image& image, const File& file)
{
    MemoryOutputStream encoded;

    if (! PNGImageFormat().writeImageToStream (image, encoded))
        return false;

    const auto* bytes = static_cast<const uint8*> (encoded.getData());
    const auto size = encoded.getDataSize();
    MemoryOutputStream plain;
    plain.write (bytes, 8); // the signature

    for (size_t pos = 8; pos + 12 <= size;)
    {
        const auto length = (size_t) ByteOrder::bigEndianInt (bytes + pos);
        const auto type = String::fromUTF8 ((const char*) bytes + pos + 4, 4);
        const auto chunkSize = length + 12;

        if (pos + chunkSize > size)
            return false;

        if (type == "IHDR" || type == "IDAT" || type == "IEND")
            plain.write (bytes + pos, chunkSize);

        pos += chunkSize;
    }

    file.deleteFile();
    return file.replaceWithData (plain.getData(), plain.getDataSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velunor_image_generator <output folder>\n";
        return 2;
    }

    const auto folder = File::getCurrentWorkingDirectory().getChildFile (String (CharPointer_UTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const struct
    {
        const char* name;
        Image (*make)();
    } images[] = {
        { "background.png", makeBackground },
        { "qorv_logo.png", makeLogo },
        { "Brinmoor-knob.png", makeKnob },
        { "Brinmoor-rect-off.png", [] { return makePlate (612, false); } },
        { "Brinmoor-rect-on.png", [] { return makePlate (631, true); } },
    };

    for (const auto& entry : images)
    {
        const auto file = folder.getChildFile (entry.name);

        if (! writePlainPng (entry.make(), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << " (" << file.getSize() << " bytes)\n";
    }

    return 0;
}

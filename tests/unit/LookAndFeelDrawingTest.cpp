/*
 * Draws knobs, toggles, buttons, combo boxes and a popup menu into images and checks the pixels
 * against the look-and-feel's expected colours, counts and ratios. Most tests set a parameter,
 * build a control on it and pass it to the fixture's snapshot, which hosts it on a
 * background-coloured parent carrying the look-and-feel and returns the image. Tests for states
 * that are awkward to reach headlessly, such as magnified knob faces, pressed buttons and open
 * menus, call the look-and-feel's drawing methods directly. The colour helpers judge pixels
 * relative to a known colour underneath, so a control has to be drawn over an opaque surface
 * before it is measured.
 */
#include "support/PixelChecks.h"
#include "support/ProcessorFixture.h"
#include "support/UiTestSupport.h"
#include "ui/ComponentProperties.h"
#include "ui/Fonts.h"
#include "ui/ParameterCombo.h"
#include "ui/ParameterKnob.h"
#include "ui/ParameterToggle.h"
#include "ui/Palette.h"
#include "ui/VelunorLookAndFeel.h"

#include <gtest/gtest.h>

// Every control is drawn headless into an image, as it would stand on the editor's background,
// and judged on its pixels. The images are kept as test artefacts.
namespace velunor::test
{
namespace
{
// Third candidate in countTicks, so that a tick which is present but unlit can be told from one
// that is not drawn.
const juce::Colour unlitTick { 0xff343943 };
const juce::Colour flatPlate { 0xff08090c };

// Text drawn in a light colour over a dark surface: enough clearly bright pixels, the brightest
// of them in the text's own colour (thin glyphs rarely cover a whole pixel).
void expectTextIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour textColour, const juce::String& what)
{
    // A default colour is transparent black with zero brightness, so the first pixel with any
    // light replaces it. An empty area leaves it as it is and fails the count check below.
    juce::Colour brightest;
    int brightPixels = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Only pixels past half brightness count, which leaves out the dark surface and the
            // faint edges of the glyphs.
            brightPixels += p.getPerceivedBrightness() > 0.5f ? 1 : 0;

            if (p.getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = p;
        }

    EXPECT_GT (brightPixels, 10) << what;
    // The count alone would accept text in a wrong light colour; the brightest pixel ties it to
    // the expected one.
    EXPECT_LT (distance (brightest, textColour), 0.1f) << what;
}

// Averages how far the pixels of a disc stand from the colour under them. The radius has to take
// in at least one pixel centre, otherwise the final division is zero by zero.
float meanContrast (const juce::Image& image, juce::Point<float> centre, float radius, juce::Colour under)
{
    float sum = 0.0f;
    int count = 0;

    // The loops walk the disc's bounding box, and the half-pixel offset below tests each pixel by
    // its centre, so the box's corners are left out.
    for (int y = (int) (centre.y - radius); y <= (int) (centre.y + radius); ++y)
        for (int x = (int) (centre.x - radius); x <= (int) (centre.x + radius); ++x)
            if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) <= radius)
            {
                sum += distance (image.getPixelAt (x, y), under);
                ++count;
            }

    return sum / (float) count;
}

// A patch of the editor's background that carries the look-and-feel, as the editor does.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (palette::background); }
};

// Gives each test a fresh processor, look-and-feel and backdrop, since GoogleTest builds a new
// fixture object per test; a parameter set in one test does not reach the next.
class ControlDrawing : public ::testing::Test
{
protected:
    ControlDrawing() { backdrop.setLookAndFeel (&lookAndFeel); }
    // JUCE expects a look-and-feel to be detached from its components before it is deleted. The
    // pointer is cleared here, and the backdrop, declared last, is then destroyed before the
    // look-and-feel.
    ~ControlDrawing() override { backdrop.setLookAndFeel (nullptr); }

    // The control finds the look-and-feel through its parent, so it must be a child of the
    // backdrop while it is drawn. The caller keeps ownership and may snapshot the same control
    // again in another state.
    juce::Image snapshot (juce::Component& control, const juce::String& artefactName)
    {
        backdrop.setSize (control.getWidth(), control.getHeight());
        // With the control at the origin and a scale of 1, image coordinates equal the control's
        // own, which the fixed pixel positions in the tests rely on.
        control.setTopLeftPosition (0, 0);
        backdrop.addAndMakeVisible (control);
        auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
        // Detaching leaves the backdrop empty for the next control; one that stayed attached would
        // be drawn into later snapshots too.
        backdrop.removeChildComponent (&control);
        writeArtefact (image, artefactName);
        return image;
    }

    ProcessorFixture fixture;
    VelunorLookAndFeel lookAndFeel;
    Backdrop backdrop;
};

struct TickCount
{
    // A tick that matches none of the three colours is counted nowhere, so the sum can fall below
    // 21. That is why tests check the unlit count as well as the lit one.
    int lit = 0, otherAccent = 0, unlit = 0;
};

// Samples the image at the middle of each tick and sorts the strongest colour found there. The
// case numbers are positions in the candidate list, so the list and the cases must keep the same
// order.
TickCount countTicks (const juce::Image& image, const KnobGeometry& knob, juce::Colour accent, juce::Colour otherAccent)
{
    TickCount count;

    // Both ends are included: 20 steps make 21 ticks, 5 percent of the sweep apart.
    for (int i = 0; i <= 20; ++i)
    {
        switch (classify (strongestNear (image, knob.tickMiddle (i), palette::background),
                          { accent, otherAccent, unlitTick }, palette::background))
        {
            case 0: ++count.lit; break;
            case 1: ++count.otherAccent; break;
            case 2: ++count.unlit; break;
            default: break;
        }
    }

    return count;
}
} // namespace

TEST_F (ControlDrawing, KnobLightsTheTicksUpToItsValue)
{
    struct Case
    {
        float value;
        bool violet;
        // Tick i stands at 5 * i percent and tick 0 is lit even at zero, so 50 lights ticks 0 to
        // 10, which is 11. The last two cases bound the tolerance: 49.99 still lights the eleventh
        // tick, 49.9 does not.
        int litTicks;
    };

    // delayMix runs linearly over 0..100, so its value is the proportion of the sweep in percent.
    const Case cases[] = {
        { 0.0f, false, 1 },  { 50.0f, false, 11 }, { 100.0f, false, 21 },  { 0.0f, true, 1 },
        { 50.0f, true, 11 }, { 100.0f, true, 21 }, { 49.99f, false, 11 }, { 49.9f, false, 10 },
    };

    for (const auto& c : cases)
    {
        fixture.set ("delayMix", c.value);
        ParameterKnob knob (fixture.processor.apvts, "delayMix", "Mix", c.violet);
        knob.setSize (64, 80);

        const auto name = juce::String ("knob-") + (c.violet ? "violet-" : "cyan-") + juce::String (c.value);
        const auto image = snapshot (knob, name);

        const auto accent = c.violet ? palette::violet : palette::cyan;
        const auto otherAccent = c.violet ? palette::cyan : palette::violet;
        // The geometry is built from the slider inside the knob, not from the knob's whole 64 x 80
        // area, because the ticks are laid out around the slider.
        const auto ticks = countTicks (image, { childOfType<juce::Slider> (knob).getBounds() }, accent, otherAccent);

        EXPECT_EQ (ticks.lit, c.litTicks) << name;
        // Lit and unlit together must make 21, so a missing or wrongly coloured tick fails here
        // even when the lit count happens to be right.
        EXPECT_EQ (ticks.unlit, 21 - c.litTicks) << name;
        EXPECT_EQ (ticks.otherAccent, 0) << name;
    }
}

TEST_F (ControlDrawing, DisabledKnobShowsEveryTickUnlitAndADimmedFace)
{
    // At full value all 21 ticks are lit while enabled, so finding none lit afterwards can only
    // come from disabling the knob.
    fixture.set ("reverbSize", 100.0f);
    ParameterKnob knob (fixture.processor.apvts, "reverbSize", "Size", false);
    knob.setSize (66, 78);
    const KnobGeometry geometry { childOfType<juce::Slider> (knob).getBounds() };

    const auto enabled = snapshot (knob, "knob-enabled");
    knob.setEnabled (false);
    const auto disabled = snapshot (knob, "knob-disabled");

    EXPECT_EQ (countTicks (enabled, geometry, palette::cyan, palette::violet).lit, 21);

    const auto ticks = countTicks (disabled, geometry, palette::cyan, palette::violet);
    EXPECT_EQ (ticks.lit, 0);
    EXPECT_EQ (ticks.unlit, 21);

    // Half the opacity over the same background gives half the contrast of the face.
    const auto faceRadius = 0.6f * geometry.radius();
    const auto ratio = meanContrast (disabled, geometry.centre(), faceRadius, palette::background)
                       / meanContrast (enabled, geometry.centre(), faceRadius, palette::background);
    EXPECT_NEAR (ratio, 0.5f, 0.05f);
}

TEST_F (ControlDrawing, KnobFaceTurnsWithTheValue)
{
    // Builds a new knob of the same size for each value, so the geometry returned with the first
    // image also fits the second.
    auto faceAt = [this] (float value, const juce::String& name)
    {
        fixture.set ("delayMix", value);
        ParameterKnob knob (fixture.processor.apvts, "delayMix", "Mix", false);
        knob.setSize (64, 80);
        return std::make_pair (snapshot (knob, name), KnobGeometry { childOfType<juce::Slider> (knob).getBounds() });
    };

    const auto [middle, geometry] = faceAt (50.0f, "knob-face-middle");
    const auto end = faceAt (100.0f, "knob-face-end").first;

    // Turning the upright face by the 144 degrees from the middle to the end of the sweep should
    // give the end's face; the unturned face should not.
    const auto turn = 0.8f * juce::MathConstants<float>::pi;
    const auto centre = geometry.centre();
    // Ticks change colour in place instead of turning with the face, so the comparison keeps to an
    // inner disc.
    const auto radius = 0.7f * geometry.radius();
    float turnedError = 0.0f, unturnedError = 0.0f;

    for (int y = (int) (centre.y - radius); y <= (int) (centre.y + radius); ++y)
        for (int x = (int) (centre.x - radius); x <= (int) (centre.x + radius); ++x)
        {
            const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);

            if (p.getDistanceFrom (centre) > radius)
                continue;

            // Rotates backwards about the centre: each pixel of the end image looks up where that
            // point of the face lay in the middle image, so no pixel is left without a source. The
            // distance from the centre is unchanged, which keeps the lookup inside the same disc.
            const auto source = p.rotatedAboutOrigin (-turn) - centre.rotatedAboutOrigin (-turn) + centre;
            // Truncation picks the pixel that contains the source point. This nearest-pixel lookup
            // leaves some error even for a perfect turn, hence a comparison of two errors below
            // and not a limit near zero.
            turnedError += distance (end.getPixelAt (x, y), middle.getPixelAt ((int) source.x, (int) source.y));
            unturnedError += distance (end.getPixelAt (x, y), middle.getPixelAt (x, y));
        }

    // A face that did not turn, or had no features to show a turn, also fails: its unturned error
    // would be about zero and the strict comparison could not hold.
    EXPECT_LT (turnedError, 0.5f * unturnedError);
}

// The face is a large image drawn turned into a few dozen pixels. Drawn well, each pixel shows
// the face averaged over that pixel, whatever the angle; a pointer that falls now on the
// renderer's samples and now between them shows as steps and gaps instead, and a fine texture as
// grain. The average is taken from the same knob drawn sixteen times larger, where the face is
// hardly reduced. Both are kept as sheets of knobs, a row to a size.
TEST_F (ControlDrawing, SmallKnobFaceShowsTheFaceAveragedOverEachPixel)
{
    // The cell is as wide as the largest size in the list, so neighbouring drawings on the sheets
    // do not overlap.
    constexpr int magnification = 16, cell = 56;
    // The sweep spans 1.6 pi, or 288 degrees, with its middle at 2 pi, where the face is upright.
    const auto start = 1.2f * juce::MathConstants<float>::pi, end = 2.8f * juce::MathConstants<float>::pi;
    juce::Slider slider;

    // The scale is applied as a transform, so the look-and-feel is given the same logical size at
    // either magnification and only the number of pixels changes.
    const auto draw = [&] (int size, float proportion, int scale)
    {
        juce::Image image (juce::Image::ARGB, size * scale, size * scale, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.fillAll (palette::background);
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, proportion, start, end, slider);
        return image;
    };

    // Reduces an image by averaging whole blocks: size 42 at scale 16 is drawn 672 pixels wide,
    // and each of the 42 output pixels is the mean of 256 samples.
    const auto averaged = [] (const juce::Image& large, int scale)
    {
        juce::Image image (juce::Image::ARGB, large.getWidth() / scale, large.getHeight() / scale, true);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                float r = 0, g = 0, b = 0;

                for (int j = 0; j < scale; ++j)
                    for (int i = 0; i < scale; ++i)
                    {
                        const auto p = large.getPixelAt (x * scale + i, y * scale + j);
                        r += p.getFloatRed(), g += p.getFloatGreen(), b += p.getFloatBlue();
                    }

                const auto n = (float) (scale * scale);
                // Alpha is fixed at 1 because the drawing was made over an opaque fill and has no
                // transparency to average.
                image.setPixelAt (x, y, juce::Colour::fromFloatRGBA (r / n, g / n, b / n, 1.0f));
            }

        return image;
    };

    // The slider squares of the editor's knobs, and values that turn the face to angles of every kind.
    const int sizes[] = { 42, 46, 49, 55, 56 };
    const float proportions[] = { 0.0f, 0.07f, 0.19f, 0.31f, 0.42f, 0.5f, 0.58f, 0.66f, 0.73f, 0.87f, 0.95f, 1.0f };

    juce::Image drawnSheet (juce::Image::ARGB, cell * (int) std::size (proportions), cell * (int) std::size (sizes), true);
    juce::Image averagedSheet (juce::Image::ARGB, drawnSheet.getWidth(), drawnSheet.getHeight(), true);
    juce::Graphics drawnOnSheet (drawnSheet), averagedOnSheet (averagedSheet);
    drawnOnSheet.fillAll (palette::background);
    averagedOnSheet.fillAll (palette::background);

    for (int row = 0; row < (int) std::size (sizes); ++row)
        for (int column = 0; column < (int) std::size (proportions); ++column)
        {
            const auto size = sizes[row];
            const auto drawn = draw (size, proportions[column], 1);
            const auto reference = averaged (draw (size, proportions[column], magnification), magnification);
            drawnOnSheet.drawImageAt (drawn, cell * column, cell * row);
            averagedOnSheet.drawImageAt (reference, cell * column, cell * row);

            // Inside the face, clear of the clip at its edge.
            const auto centre = juce::Point<float> ((float) size, (float) size) / 2.0f;
            // For size 56 this is a radius of about 20.2 pixels, for size 42 about 15.2.
            const auto faceRadius = 0.44f * 0.82f * (float) size;
            float worst = 0.0f, sum = 0.0f;
            int pixels = 0;

            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) < faceRadius)
                    {
                        const auto error = distance (drawn.getPixelAt (x, y), reference.getPixelAt (x, y));
                        worst = juce::jmax (worst, error);
                        sum += error;
                        ++pixels;
                    }

            const auto what = juce::String (size) + " pixels at " + juce::String (proportions[column]);
            // Two limits catch different faults: the worst pixel shows a local step or gap, while
            // the mean shows grain spread over the face that stays under the single-pixel limit.
            EXPECT_LT (worst, 0.2f) << what;
            EXPECT_LT (sum / (float) pixels, 0.012f) << what;
        }

    // The expectations above do not end the test, so both sheets are written even when a size or
    // angle fails.
    writeArtefact (drawnSheet, "knob-faces-drawn");
    writeArtefact (averagedSheet, "knob-faces-averaged");
}

TEST_F (ControlDrawing, ToggleShowsItsThumbOnTheRightWhenOn)
{
    struct Case
    {
        const char* id;
        bool violet;
    };

    for (const auto c : { Case { "gateEnabled", false }, Case { "shimmerEnabled", true } })
    {
        // One toggle serves both states, so the snapshots also depend on it following parameter
        // changes made after it was built.
        ParameterToggle toggle (fixture.processor.apvts, c.id, "", c.violet);
        toggle.setSize (31, 20);
        const auto accent = c.violet ? palette::violet : palette::cyan;
        const auto otherAccent = c.violet ? palette::cyan : palette::violet;

        // The 31 x 17 pill sits at (0, 1); the 12-pixel thumb is 2.5 pixels in from either end,
        // centred at (8.5, 9.5) when off and (22.5, 9.5) when on.
        fixture.set (c.id, 0.0f);
        const auto off = snapshot (toggle, juce::String ("toggle-off-") + c.id);
        EXPECT_LT (distance (off.getPixelAt (8, 9), juce::Colour (0xff555d68)), 0.02f) << c.id;
        EXPECT_LT (distance (off.getPixelAt (22, 9), palette::background), 0.02f) << c.id;
        EXPECT_EQ (countPixels (off, off.getBounds(),
                                [&] (juce::Colour p) { return classify (p, { accent }, palette::background) == 0; }),
                   0)
            << c.id << ": no accent while off";

        fixture.set (c.id, 1.0f);
        const auto on = snapshot (toggle, juce::String ("toggle-on-") + c.id);
        // Index 0 is the toggle's own accent; the other accent is offered as well so that a thumb
        // in the wrong colour would classify as 1.
        EXPECT_EQ (classify (on.getPixelAt (22, 9), { accent, otherAccent }, palette::background), 0) << c.id;
        EXPECT_LT (distance (on.getPixelAt (8, 9), palette::background), 0.02f) << c.id;

        // The glow tints the pill two pixels beside the lit thumb; nothing glows beside the off one.
        // (JUCE clips it to the switch's bounds, which are the pill's.)
        EXPECT_GT (fitOver (on.getPixelAt (14, 9), accent, palette::background).coverage, 0.05f) << c.id;
        // Both samples lie 2 pixels off a thumb edge. The lit thumb starts at 22.5 - 6 = 16.5 and
        // pixel 14 has its centre at 14.5; the off thumb ends at 8.5 + 6 = 14.5 and pixel 16 has
        // its centre at 16.5.
        EXPECT_LT (fitOver (off.getPixelAt (16, 9), accent, palette::background).coverage, 0.01f) << c.id;
    }
}

TEST_F (ControlDrawing, CaptionedToggleDrawsItsCaptionAndSwitch)
{
    // The parameter is not set here, so the lit switch expected below relies on gateSync being on
    // by default.
    ParameterToggle toggle (fixture.processor.apvts, "gateSync", "Sync", false);
    toggle.setSize (63, 22);
    const auto image = snapshot (toggle, "toggle-captioned-on");

    // The region covers only the left 29 columns, which hold the caption, so the switch's pixels
    // do not add to the count.
    const auto captionPixels = countPixels (image, { 0, 0, 29, 22 }, [] (juce::Colour p)
                                            { return classify (p, { palette::muted }, palette::background) == 0; });
    EXPECT_GT (captionPixels, 10);
    EXPECT_EQ (classify (image.getPixelAt (52, 10), { palette::cyan }, palette::background), 0);
}

TEST_F (ControlDrawing, OnlyAChromeButtonStandsOnTheImagePlate)
{
    const juce::Rectangle<int> plateStrip (6, 8, 7, 14); // inside the outline, left of the text
    // Mean colour of the strip on a chrome button, index 0 for off and 1 for on. Only the chrome
    // passes of the loop fill it.
    juce::Colour stripMean[2];

    for (const bool chrome : { false, true })
        for (const bool on : { false, true })
        {
            // A new button per combination keeps the chrome property of one pass from carrying
            // over into another.
            juce::TextButton button ("BYPASS");
            button.setButtonText ("BYPASS");
            button.setSize (78, 30);
            button.setToggleState (on, juce::dontSendNotification);

            if (chrome)
                button.getProperties().set (chromeButton, true);

            const auto name = juce::String ("button-") + (chrome ? "chrome-" : "plain-") + (on ? "on" : "off");
            const auto image = snapshot (button, name);

            // The strip holds 7 x 14 = 98 pixels. A plain button must match the flat plate in all
            // 98, a chrome one in fewer than 98 / 4 = 24.
            const auto flatPixels = countPixels (image, plateStrip, [] (juce::Colour p) { return distance (p, flatPlate) < 0.01f; });

            if (chrome)
                EXPECT_LT (flatPixels, plateStrip.getWidth() * plateStrip.getHeight() / 4) << name;
            else
                EXPECT_EQ (flatPixels, plateStrip.getWidth() * plateStrip.getHeight()) << name;

            // The outline along the top: light cyan when on, a fainter cyan when off.
            const auto under = image.getPixelAt (39, 4);
            const auto outline = image.getPixelAt (39, 1);
            const auto outlineColour = on ? palette::lightCyan : palette::cyan;
            // Coverage is measured against the plate three rows further in, because the plate's
            // colour differs between the variants. The upper limit matters too: an outline drawn
            // opaque would pass the lower one.
            EXPECT_GT (fitOver (outline, outlineColour, under).coverage, on ? 0.5f : 0.12f) << name;
            EXPECT_LT (fitOver (outline, outlineColour, under).coverage, on ? 0.8f : 0.3f) << name;

            // The text follows the toggle state, whatever the button's own colours say.
            const auto textPixels = [&] (juce::Colour colour)
            {
                // High coverage leaves out the soft edges of the glyphs, and the small residual
                // leaves out pixels that do not really fit the colour being counted.
                return countPixels (image, { 18, 6, 42, 18 }, [&] (juce::Colour p)
                                    { return fitOver (p, colour, under).coverage > 0.7f && fitOver (p, colour, under).residual < 0.05f; });
            };
            EXPECT_GT (textPixels (on ? palette::lightCyan : palette::muted), 10) << name;
            // The colour of the opposite state must be absent altogether, not merely rarer.
            EXPECT_EQ (textPixels (on ? palette::muted : palette::lightCyan), 0) << name;

            if (chrome)
            {
                float r = 0, g = 0, b = 0;
                for (int y = plateStrip.getY(); y < plateStrip.getBottom(); ++y)
                    for (int x = plateStrip.getX(); x < plateStrip.getRight(); ++x)
                    {
                        const auto p = image.getPixelAt (x, y);
                        r += p.getFloatRed(), g += p.getFloatGreen(), b += p.getFloatBlue();
                    }
                const auto n = (float) (plateStrip.getWidth() * plateStrip.getHeight());
                // A mean over the strip compares the two plates by their overall tone, so single
                // textured pixels do not decide the result.
                stripMean[on ? 1 : 0] = juce::Colour::fromFloatRGBA (r / n, g / n, b / n, 1.0f);
            }
        }

    EXPECT_GT (distance (stripMean[0], stripMean[1]), 0.02f) << "the on-plate differs from the off-plate";
}

TEST_F (ControlDrawing, PressedAndHoveredButtonsGetTheirVeil)
{
    struct Case
    {
        bool highlighted, down;
        int veilAlpha;
    };

    juce::TextButton button ("plain");
    button.setSize (78, 30);

    // The last case shows that being pressed wins over being hovered: the veil is 23, not 13 and
    // 23 together.
    for (const auto c : { Case { false, false, 0 }, Case { true, false, 13 }, Case { false, true, 23 }, Case { true, true, 23 } })
    {
        juce::Image image (juce::Image::ARGB, 78, 30, true);
        juce::Graphics g (image);
        // Hover and press are passed in as flags, so no mouse is needed. The red argument must
        // leave no trace, since the expected colour is built from the flat plate alone.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);

        // The cast selects the 0 to 255 form of withAlpha; the float form takes 0 to 1. An alpha
        // of 23 is about 0.09.
        const auto expected = flatPlate.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) c.veilAlpha));
        EXPECT_LT (distance (image.getPixelAt (20, 15), expected), 0.01f) << c.highlighted << c.down;
    }
}

TEST_F (ControlDrawing, ComboBoxShowsItsTextOutlineAndChevron)
{
    ParameterCombo combo (fixture.processor.apvts, "gateDivision", "");
    combo.setSize (72, 25);
    auto& box = childOfType<juce::ComboBox> (combo);
    // No value is set, so this confirms the starting choice; with another text or none, the pixel
    // checks that follow would mean little, so the test stops here.
    ASSERT_EQ (box.getText(), "1/16");

    const auto enabled = snapshot (combo, "combo-enabled");
    combo.setEnabled (false);
    const auto disabled = snapshot (combo, "combo-disabled");

    // The chevron's tip, opaque light cyan, at (w - 10, h/2 + 1.7).
    EXPECT_LT (distance (strongestNear (enabled, { 62.0f, 14.0f }, enabled.getPixelAt (62, 20)), palette::lightCyan), 0.15f);

    // The text in the list's text colour, left of the chevron.
    expectTextIn (enabled, { 6, 4, 40, 17 }, palette::text, "combo box text");

    // Outline at alpha 0.68 when enabled, 0.3 when disabled, over the same plate.
    const auto outlineCoverage = [] (const juce::Image& image)
    { return fitOver (image.getPixelAt (36, 1), palette::lightCyan, image.getPixelAt (36, 4)).coverage; };
    // Dividing the two coverages cancels what they share, such as how much of the pixel row the
    // line fills. The expected ratio is about 0.44, accepted from 0.36 to 0.52.
    EXPECT_NEAR (outlineCoverage (disabled) / outlineCoverage (enabled), 0.3f / 0.68f, 0.08f);
}

TEST_F (ControlDrawing, OpenPopupMenuDrawsItsItemsOnTheMenuBackground)
{
    ParameterCombo combo (fixture.processor.apvts, "delayDivision", "");
    combo.setSize (72, 25);
    auto& box = childOfType<juce::ComboBox> (combo);
    // Attached directly instead of through snapshot, because the box must stay under the
    // look-and-feel while its options and item sizes are queried.
    backdrop.addAndMakeVisible (combo);

    // A menu window needs a display; its items are drawn here through the same look-and-feel
    // calls, with the options the combo box gives its menu.
    const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, childOfType<juce::Label> (box));
    const auto border = lookAndFeel.getPopupMenuBorderSizeWithOptions (options);
    const int highlightedIndex = 14; // "1/16T", one of the longest texts

    int width = options.getMinimumWidth(), itemHeight = 0;

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        int idealWidth = 0;
        // Each call overwrites itemHeight, so the last item's height serves for all rows, while
        // the width grows to the widest item and never drops below the menu's minimum.
        lookAndFeel.getIdealPopupMenuItemSizeWithOptions (box.getItemText (i), false, options.getStandardItemHeight(),
                                                          idealWidth, itemHeight, options);
        width = juce::jmax (width, idealWidth);
    }

    const int height = 2 * border + itemHeight * box.getNumItems();
    juce::Image image (juce::Image::ARGB, width + 2 * border, height, true);

    {
        // The inner scope ends the graphics context before the image is written out and read.
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackgroundWithOptions (g, image.getWidth(), height, options);

        for (int i = 0; i < box.getNumItems(); ++i)
        {
            juce::PopupMenu::Item item (box.getItemText (i));
            item.itemID = box.getItemId (i);
            // Ticks only the selected item, as the combo box's own menu would.
            item.isTicked = item.itemID == box.getSelectedId();
            lookAndFeel.drawPopupMenuItemWithOptions (g, { border, border + i * itemHeight, width, itemHeight },
                                                     i == highlightedIndex, item, options);
        }
    }

    writeArtefact (image, "popup-menu");
    backdrop.removeChildComponent (&combo);

    const juce::Colour menuBackground (0xff0d0f14);
    // Vertical middle of a zero-based row, using the same border and row height as the drawing
    // loop above; the two must change together.
    const auto rowMiddle = [&] (int index) { return border + index * itemHeight + itemHeight / 2; };

    EXPECT_EQ (itemHeight, box.getHeight() - 2) << "the combo box sets the item height";
    // Sampled close to the right edge, clear of the item texts, so only the row's background is
    // compared. Row 0 is not highlighted and shows the plain menu colour.
    EXPECT_LT (distance (image.getPixelAt (width - 4, rowMiddle (0)), menuBackground), 0.01f);
    EXPECT_LT (distance (image.getPixelAt (width - 4, rowMiddle (highlightedIndex)),
                         menuBackground.overlaidWith (palette::cyan.withAlpha ((juce::uint8) 61))),
               0.01f);

    // Checks one plain row and the highlighted one, so the text has to stay readable in its own
    // colour over both backgrounds.
    for (const int row : { 17, highlightedIndex })
    {
        expectTextIn (image, { border, rowMiddle (row) - itemHeight / 2, width, itemHeight }, palette::text,
                      "menu item " + juce::String (row));
    }
}

TEST_F (ControlDrawing, FontsOfMenusListsAndButtons)
{
    juce::ComboBox box;
    box.setSize (72, 25);
    juce::Label label;
    // Sets both the label's bounds and its font; the font is checked in the list below, so this
    // call must come first. The text ends at 6 + 52 = 58, short of the chevron's tip at 72 - 10 =
    // 62.
    lookAndFeel.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (6, 1, 52, 23));

    juce::TextButton button;

    struct Case
    {
        juce::Font font;
        juce::Font expected;
    };

    // The box and button sizes both come to 0.43 of the control's height: 25 gives 10.75 and 30
    // gives 12.9. The menu font does not depend on a control.
    for (const auto& c : { Case { lookAndFeel.getPopupMenuFont(), getBarlowCondensedLightFont (15.0f) },
                           Case { lookAndFeel.getComboBoxFont (box), getBarlowCondensedMediumFont (10.75f) },
                           Case { label.getFont(), getBarlowCondensedMediumFont (10.75f) },
                           Case { lookAndFeel.getTextButtonFont (button, 30), getBarlowCondensedMediumFont (12.9f) } })
    {
        // Comparing pointers requires the very same typeface object, which is stricter than
        // matching names.
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.expected.getTypefacePtr().get());
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.expected.getHeight());
    }
}

TEST_F (ControlDrawing, DrawImagePlateDrawsNothingWithoutAnImage)
{
    // The image starts cleared to full transparency, so any drawing at all would leave a pixel
    // with non-zero alpha.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    drawImagePlate (g, juce::Image(), { 1.0f, 1.0f, 38.0f, 18.0f }, 4.0f);

    EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour p) { return p.getAlpha() != 0; }), 0);
}
} // namespace velunor::test

/*
 * Draws the editor's buttons, switches, lists and rotary knobs in one style. JUCE calls the draw
 * methods with the component to paint, and they read what they need from it: toggle state, enabled
 * state, and the flags in its properties that choose the accent colour or the image plate. Buttons
 * and lists share getPlateGeometry and fillPanel, so panel and outline fit each other. The three
 * images are decoded once in the constructor, and a missing one is replaced by a flat or gradient
 * fill.
 */
#include "ui/VelunorLookAndFeel.h"

#include "BinaryData.h"
#include "ui/ComponentProperties.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace velunor
{
namespace
{
const juce::Colour flatPlateColour { 0xff08090c };
const juce::Colour unlitTickColour { 0xff343943 };

// Combo boxes and text buttons share one panel: inset by a pixel, corners at 22 % of its height.
struct PlateGeometry
{
    juce::Rectangle<float> panel;
    float cornerRadius;
};

// For 78 x 30 this gives a panel of 76 x 28 at (1, 1) with a corner radius of 6.16. The lower
// limit of 0 keeps a component under 2 pixels from getting a negative size.
PlateGeometry getPlateGeometry (int width, int height)
{
    const auto panelHeight = (float) juce::jmax (height - 2, 0);
    return { { 1.0f, 1.0f, (float) juce::jmax (width - 2, 0), panelHeight }, 0.22f * panelHeight };
}

void fillPanel (juce::Graphics& g, const juce::Image& plate, const PlateGeometry& geometry)
{
    if (plate.isValid())
    {
        drawImagePlate (g, plate, geometry.panel, geometry.cornerRadius);
        return;
    }

    g.setColour (flatPlateColour);
    g.fillRoundedRectangle (geometry.panel, geometry.cornerRadius);
}

// A property that was never set reads as a void var, which converts to false, so a component
// without the flag gets the default look.
bool isFlagSet (const juce::Component& component, const juce::Identifier& key)
{
    return (bool) component.getProperties()[key];
}

juce::Colour getAccent (const juce::Component& component)
{
    return isFlagSet (component, violetAccent) ? palette::violet : palette::cyan;
}

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

// Stretches the middle of the plate over the area, clipped to rounded corners. The source
// rectangle is 4 : 1 (520 x 130), so an area of other proportions, such as 76 x 28, shows it
// squeezed. An invalid image draws nothing; the flat fallback is in fillPanel.
void drawImagePlate (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float cornerRadius)
{
    if (! image.isValid())
        return;

    // The plates carry a margin of shading around the surface a button shows.
    constexpr int sourceX = 40, sourceY = 45, sourceWidth = 520, sourceHeight = 130;

    juce::Path outline;
    outline.addRoundedRectangle (area, cornerRadius);

    // Restores the clip on return. Without it the outline that the button and list code strokes
    // next would lose its outer half, which lies beyond the panel's edge.
    juce::Graphics::ScopedSaveState savedState (g);
    g.reduceClipRegion (outline);
    g.drawImage (image, (int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight(),
                 sourceX, sourceY, sourceWidth, sourceHeight, false);
}

VelunorLookAndFeel::VelunorLookAndFeel()
{
    // These serve the JUCE drawing code that is not overridden here, such as menus and labels. The
    // two button text colours are also written out in drawButtonText, so a change of one needs the
    // other.
    setColour (juce::ResizableWindow::backgroundColourId, palette::background);
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0b0d12));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0d0f14));
    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::cyan.withAlpha ((juce::uint8) 61));
    setColour (juce::PopupMenu::highlightedTextColourId, palette::text);
    setColour (juce::TextButton::textColourOffId, palette::muted);
    setColour (juce::TextButton::textColourOnId, palette::lightCyan);

    knobImage = loadImage (BinaryData::Brinmoorknob_png, BinaryData::Brinmoorknob_pngSize);
    rectOffImage = loadImage (BinaryData::Brinmoorrectoff_png, BinaryData::Brinmoorrectoff_pngSize);
    rectOnImage = loadImage (BinaryData::Brinmoorrecton_png, BinaryData::Brinmoorrecton_pngSize);
}

VelunorLookAndFeel::~VelunorLookAndFeel() = default;

void VelunorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto geometry = getPlateGeometry (button.getWidth(), button.getHeight());
    const bool on = button.getToggleState();

    // Only a chrome button stands on a plate; every other button, like a missing plate, is flat.
    const auto& plate = on ? rectOnImage : rectOffImage;
    // The empty image selects the flat panel. Copying an image here is cheap, as juce::Image
    // shares its pixels by reference count.
    fillPanel (g, isFlagSet (button, chromeButton) ? plate : juce::Image(), geometry);

    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (shouldDrawButtonAsDown ? 0.09f : 0.05f));
        g.fillRoundedRectangle (geometry.panel, geometry.cornerRadius);
    }

    g.setColour (on ? palette::lightCyan.withAlpha (0.86f) : palette::cyan.withAlpha (0.42f));
    g.drawRoundedRectangle (geometry.panel, geometry.cornerRadius, on ? 1.5f : 1.0f);
}

// The factor 0.43 is repeated in drawButtonText, so the font JUCE measures with matches the font
// drawn: a 30 high button gets 12.9. Change both together.
juce::Font VelunorLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return getBarlowCondensedMediumFont (0.43f * (float) buttonHeight);
}

void VelunorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.getToggleState() ? palette::lightCyan : palette::muted);
    g.setFont (getBarlowCondensedMediumFont (0.43f * (float) button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

// Draws only the pill and its thumb, not the button's text. The pill is at most 31 x 17, centred,
// and shrinks with a smaller button. At 31 x 20 it starts at y = 1.5 with a thumb of 12, whose
// left edge is at 2.5 when off and at 31 - 12 - 2.5 = 16.5 when on.
void VelunorLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool)
{
    const bool on = button.getToggleState();
    const auto accent = getAccent (button);

    const auto width = (float) button.getWidth(), height = (float) button.getHeight();
    const auto pillWidth = juce::jmin (width, 31.0f), pillHeight = juce::jmin (height, 17.0f);
    const juce::Rectangle<float> pill (width / 2.0f - pillWidth / 2.0f, height / 2.0f - pillHeight / 2.0f,
                                       pillWidth, pillHeight);
    const auto cornerRadius = pillHeight / 2.0f;

    g.setColour (palette::background);
    g.fillRoundedRectangle (pill, cornerRadius);

    g.setColour (on ? accent.withAlpha ((juce::uint8) 0xad) : juce::Colour (0xff30363f));
    g.drawRoundedRectangle ({ pill.getX() + 0.5f, pill.getY() + 0.5f, juce::jmax (pillWidth - 1.0f, 0.0f),
                              juce::jmax (pillHeight - 1.0f, 0.0f) },
                            cornerRadius, 1.0f);

    // A pill under 5 pixels high has no room for a thumb; a negative diameter would mirror it.
    const auto thumbSize = juce::jmax (pillHeight - 5.0f, 0.0f);
    const auto thumbX = on ? pill.getRight() - thumbSize - 2.5f : pill.getX() + 2.5f;
    const juce::Rectangle<float> thumb (thumbX, pill.getCentreY() - thumbSize / 2.0f, thumbSize, thumbSize);

    g.setColour (on ? accent : juce::Colour (0xff555d68));
    g.fillEllipse (thumb);

    if (on)
    {
        juce::Path thumbPath;
        thumbPath.addEllipse (thumb);
        juce::DropShadow (accent.withAlpha ((juce::uint8) 0x57), 7, {}).drawForPath (g, thumbPath);
    }

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
        g.fillRoundedRectangle (pill, cornerRadius);
    }
}

juce::Font VelunorLookAndFeel::getPopupMenuFont()
{
    return getBarlowCondensedLightFont (15.0f);
}

// The unnamed integers, JUCE's button area, are ignored; the chevron is placed from the right edge
// instead. The plate is the unlit one in every state, so only the outline tells pressed and
// disabled apart.
void VelunorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int, int, int, int, juce::ComboBox& box)
{
    const auto geometry = getPlateGeometry (width, height);
    fillPanel (g, rectOffImage, geometry);

    const auto outlineAlpha = ! box.isEnabled() ? 0.3f : (isButtonDown ? 0.95f : 0.68f);
    g.setColour (palette::lightCyan.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (geometry.panel, geometry.cornerRadius, 1.1f);

    const auto w = (float) width, midY = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (w - 13.0f, midY - 1.5f);
    chevron.lineTo (w - 10.0f, midY + 1.7f);
    chevron.lineTo (w - 7.0f, midY - 1.5f);

    g.setColour (palette::lightCyan);
    g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font VelunorLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return getBarlowCondensedMediumFont (0.43f * (float) box.getHeight());
}

// The label ends at width - 14, one pixel before the chevron, which starts at width - 13; move
// them together. The font repeats the 0.43 of getComboBoxFont.
void VelunorLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont (getBarlowCondensedMediumFont (0.43f * (float) box.getHeight()));
}

void VelunorLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    const auto centreX = (float) x + (float) width / 2.0f, centreY = (float) y + (float) height / 2.0f;
    // Taken from the shorter side, so the knob stays round in any box. In 54 x 70 the radius is
    // 27: the knob reaches 22.14 from the centre and the ticks run from 24.3 to 27, which leaves a
    // small gap between them.
    const auto radius = (float) juce::jmin (width, height) / 2.0f;
    const auto diameter = 2.0f * 0.82f * radius;
    const juce::Rectangle<float> knob (centreX - diameter / 2.0f, centreY - diameter / 2.0f, diameter, diameter);

    const auto sweep = rotaryEndAngle - rotaryStartAngle;
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * sweep;
    const auto accent = getAccent (slider);
    const bool enabled = slider.isEnabled();

    // Angles run clockwise from 12 o'clock.
    const auto pointAt = [centreX, centreY] (float angle, float distance)
    {
        return juce::Point<float> (centreX + distance * std::sin (angle), centreY - distance * std::cos (angle));
    };

    // Draws 21 ticks, both ends included. Position 0.5 lights ticks 0 to 10, and position 0 still
    // lights the first. The 0.001 added below absorbs rounding when the value falls exactly on a
    // tick; the comparison needs an end angle larger than the start.
    for (int i = 0; i <= 20; ++i)
    {
        const auto angle = rotaryStartAngle + ((float) i / 20.0f) * sweep;
        const bool lit = enabled && angle <= valueAngle + 0.001f;

        g.setColour (lit ? accent : unlitTickColour);
        g.drawLine ({ pointAt (angle, 0.9f * radius), pointAt (angle, radius) }, 1.35f);
    }

    if (knobImage.isValid())
    {
        // Undoes the clip, rotation and opacity at the end of this block, so the rim below is
        // drawn unrotated and at its own strength.
        juce::Graphics::ScopedSaveState savedState (g);

        const auto inset = 0.02f * diameter;
        const auto faceSize = juce::jmax (0.96f * diameter, 0.0f);
        juce::Path face;
        face.addEllipse (knob.getX() + inset, knob.getY() + inset, faceSize, faceSize);
        g.reduceClipRegion (face);

        // Upright at the middle of the range.
        g.addTransform (juce::AffineTransform::rotation (valueAngle - (rotaryStartAngle + rotaryEndAngle) / 2.0f,
                                                         centreX, centreY));
        g.setOpacity (enabled ? 0.96f : 0.48f);
        g.drawImage (knobImage, knob, juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        // The gradient is not rotated, so without the image only the lit ticks show the value.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b4048), centreX, knob.getY(),
                                                 juce::Colour (0xff0d0f13), centreX, knob.getBottom(), false));
        g.fillEllipse (knob);
    }

    g.setColour (juce::Colours::black.withAlpha (0.58f));
    g.drawEllipse ({ knob.getX() + 0.5f, knob.getY() + 0.5f, juce::jmax (diameter - 1.0f, 0.0f),
                     juce::jmax (diameter - 1.0f, 0.0f) },
                   1.0f);
}
} // namespace velunor

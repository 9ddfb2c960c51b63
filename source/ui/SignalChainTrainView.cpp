/*
 * Shows the three processing stages as cars in a row and lets a drag reorder them. mouseDown finds
 * the car under the pointer, mouseDrag moves it and swaps entries in the local order, and mouseUp
 * hands that order to the processor. dragIndex joins these steps: it is the dragged slot, or -1
 * when idle, and paint rereads the processor's order only while it is negative. Positions are
 * worked out from the current width and height when needed, so hit test, drag and drawing share
 * one geometry.
 */
#include "ui/SignalChainTrainView.h"

#include "core/ParameterLayout.h"
#include "core/VelunorAudioProcessor.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>
#include <utility>

namespace velunor
{
SignalChainTrainView::SignalChainTrainView (VelunorAudioProcessor& processorToUse)
    : processor (processorToUse), order (processorToUse.getStageOrder())
{
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle (juce::String::fromUTF8 ("Signal processing order \xe2\x80\x94 drag stages to reorder"));
}

SignalChainTrainView::~SignalChainTrainView() = default;

// Centres the row in the view. At a width of 464 and a row of 366 (three cars of 106, two gaps of
// 24) the origin is 49, so the cars start at 49, 179 and 309 and their centres lie at 102, 232 and
// 362.
float SignalChainTrainView::getRowOrigin() const
{
    return ((float) getWidth() - rowWidth) / 2.0f;
}

float SignalChainTrainView::getSlotCentre (int slot) const
{
    return getRowOrigin() + slotPitch * (float) slot + carWidth / 2.0f;
}

juce::Rectangle<float> SignalChainTrainView::getCarBounds (int slot) const
{
    return { getRowOrigin() + slotPitch * (float) slot, ((float) getHeight() - carHeight) / 2.0f, carWidth, carHeight };
}

juce::String SignalChainTrainView::getStageLabel (int stage) const
{
    // Reads the parameter when called, so a switched effect shows in the label at the next
    // repaint. The pointer is used unchecked: the identifier must exist in the processor's layout.
    const auto isOn = [this] (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load() > 0.5f; };

    switch (stage)
    {
        case 0: return "RHYTHM";
        case 1: return "DELAY";
        // Shimmer is tested first, so with both effects on the label is SHIMMER; SPACE stands for
        // neither.
        case 2: return isOn (paramIds::shimmerEnabled) ? "SHIMMER" : isOn (paramIds::reverbEnabled) ? "REVERB" : "SPACE";
        default: return {};
    }
}

void SignalChainTrainView::mouseDown (const juce::MouseEvent& event)
{
    // The local copy can lag behind the processor between repaints, so the drag starts from a
    // fresh one.
    order = processor.getStageOrder();

    const auto x = event.position.x, y = event.position.y;

    for (int slot = 0; slot < 3; ++slot)
    {
        const auto car = getCarBounds (slot);

        // Right and bottom edges are excluded, and a press in a gap leaves dragIndex at -1, so
        // drag and release ignore it.
        if (x >= car.getX() && y >= car.getY() && x < car.getRight() && y < car.getBottom())
        {
            dragIndex = slot;
            dragX = car.getX();
            grabOffset = x - car.getX();
            break;
        }
    }
}

void SignalChainTrainView::mouseDrag (const juce::MouseEvent& event)
{
    if (dragIndex < 0)
        return;

    const auto x = event.position.x - grabOffset;
    // Keeps the car inside the view. At a width of 464, dragX runs from 0 to 358 and the car's
    // centre from 53 to 411, which still passes the end slot centres at 102 and 362.
    dragX = x < 0.0f ? 0.0f : std::min (x, (float) getWidth() - carWidth);

    // One swap per event at most, judged against the neighbour's slot, not its drawn position:
    // a pointer that jumps far moves the stage on by one slot per event.
    const auto centre = dragX + carWidth / 2.0f;

    // Going back needs the other slot's centre: a car taken from slot 0 moves to slot 1 beyond 232
    // and returns only below 102, so it does not flicker between two slots.
    if (dragIndex > 0 && centre < getSlotCentre (dragIndex - 1))
    {
        std::swap (order[(size_t) dragIndex], order[(size_t) dragIndex - 1]);
        --dragIndex;
    }
    else if (dragIndex < 2 && centre > getSlotCentre (dragIndex + 1))
    {
        std::swap (order[(size_t) dragIndex], order[(size_t) dragIndex + 1]);
        ++dragIndex;
    }

    repaint();
}

void SignalChainTrainView::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex < 0)
        return;

    // The processor gets one order per drag, also when nothing moved. This comes before the
    // repaint, since an idle paint takes the order from the processor.
    processor.setStageOrder (order);
    dragIndex = -1;
    repaint();
}

// Nothing to lay out: there are no child components, and the geometry follows the size on demand.
void SignalChainTrainView::resized() {}

void SignalChainTrainView::drawConnector (juce::Graphics& g, float startX, float endX) const
{
    const auto y = 0.5f + std::max ((float) getHeight() - 1.0f, 0.0f) / 2.0f;

    g.setColour (palette::cyan.withAlpha ((juce::uint8) 61));
    g.drawLine (startX, y, endX, y, 0.8f);

    juce::Path head;
    head.startNewSubPath (endX - 4.0f, y - 2.5f);
    head.lineTo (endX, y);
    head.lineTo (endX - 4.0f, y + 2.5f);
    g.strokePath (head, juce::PathStrokeType (0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SignalChainTrainView::drawCar (juce::Graphics& g, int slot) const
{
    const auto stage = order[(size_t) slot];
    const bool dragged = slot == dragIndex;
    // dragIndex changes with each swap, so the dragged car keeps following the pointer through
    // dragX while the others jump to their slots.
    const auto left = dragged ? dragX : getCarBounds (slot).getX();
    const auto top = ((float) getHeight() - carHeight) / 2.0f;
    const juce::Rectangle<float> car { left, top, carWidth, carHeight };
    const auto carColour = stage == 2 ? palette::lightViolet : palette::lightCyan;

    if (dragged)
        juce::DropShadow (carColour.withAlpha ((juce::uint8) 0x38), 8, { 0, 2 }).drawForRectangle (g, car.toNearestInt());

    juce::ColourGradient body (juce::Colour (0xff151a22), left, top, juce::Colour (0xff080a0e), left + carWidth, top + carHeight, false);
    body.addColour (0.55, juce::Colour (0xff0d1117));
    g.setGradientFill (body);
    g.fillRoundedRectangle (car, 4.0f);

    g.setColour (carColour.withAlpha (dragged ? 0.92f : 0.48f));
    g.drawRoundedRectangle (left + 0.5f, top + 0.5f, carWidth - 1.0f, carHeight - 1.0f, 4.0f, dragged ? 1.4f : 0.9f);

    // The number is the slot, not the stage: it tells the position in the chain.
    g.setColour (carColour.withAlpha ((juce::uint8) 0xb2));
    g.setFont (getRajdhaniMediumFont (7.0f));
    g.drawText (juce::String (slot + 1).paddedLeft ('0', 2), juce::Rectangle<float> (left + 6.0f, top, 18.0f, carHeight),
                juce::Justification::centredLeft, false);

    g.setColour (palette::text);
    g.setFont (getBarlowCondensedMediumFont (9.0f));
    g.drawText (getStageLabel (stage), juce::Rectangle<float> (left + 24.0f, top, 58.0f, carHeight), juce::Justification::centred, true);

    g.setColour (palette::muted.withAlpha ((juce::uint8) 178));

    for (auto dotTop : { 9.7f, 12.7f, 15.7f })
        g.fillEllipse (left + 94.0f, top + dotTop, 1.6f, 1.6f);
}

void SignalChainTrainView::paint (juce::Graphics& g)
{
    if (dragIndex < 0)
        order = processor.getStageOrder();

    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> frame { 0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) };

    g.setColour (juce::Colour ((juce::uint8) 6, (juce::uint8) 8, (juce::uint8) 12, (juce::uint8) 230));
    g.fillRoundedRectangle (frame, 5.0f);
    g.setColour (juce::Colour ((juce::uint8) 48, (juce::uint8) 55, (juce::uint8) 66, (juce::uint8) 199));
    g.drawRoundedRectangle (frame, 5.0f, 0.8f);

    const auto x0 = getRowOrigin();
    const auto xl = juce::roundToInt (x0), xr = juce::roundToInt (x0 + rowWidth);

    g.setColour (palette::muted.withAlpha ((juce::uint8) 209));
    g.setFont (getRajdhaniMediumFont (7.5f));
    // The labels stop short of the connector arrows beside them, so no arrow runs through a label.
    g.drawText ("IN", 10, 0, xl - 32, getHeight(), juce::Justification::centredRight, true);
    g.drawText ("OUT", xr + 22, 0, getWidth() - xr - 32, getHeight(), juce::Justification::centredLeft, true);

    drawConnector (g, x0 - 20.0f, x0 - 5.0f);
    drawConnector (g, x0 + rowWidth + 5.0f, x0 + rowWidth + 20.0f);

    for (int i = 0; i < 2; ++i)
        drawConnector (g, x0 + slotPitch * (float) i + carWidth + 4.0f, x0 + slotPitch * (float) (i + 1) - 4.0f);

    // Slot order, so the dragged car is not raised above the others.
    for (int slot = 0; slot < 3; ++slot)
        drawCar (g, slot);
}
} // namespace velunor

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace velunor::test
{
// The nth direct child of the given type, in the order the component added them.
template <typename ChildType>
ChildType& childOfType (juce::Component& parent, int nth = 0)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ChildType*> (child))
            if (nth-- == 0)
                return *typed;

    throw std::runtime_error ("no such child component");
}

// Plays a mouse gesture straight into a component, as its peer would deliver it; no window or
// display is involved.
struct MouseGesture
{
    juce::Component& target;
    juce::Point<float> downPosition;
    juce::ModifierKeys modifiers {};

    void press (int clicks = 1) const
    {
        target.mouseDown (makeEvent (downPosition, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier),
                                     clicks, false));
    }

    void dragTo (juce::Point<float> position) const
    {
        target.mouseDrag (makeEvent (position, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), 1, true));
    }

    void release (juce::Point<float> position, bool dragged = false) const
    {
        target.mouseUp (makeEvent (position, modifiers, 1, dragged));
    }

    void click() const
    {
        press();
        release (downPosition);
    }

    void doubleClick() const
    {
        click();
        press (2);
        target.mouseDoubleClick (makeEvent (downPosition, modifiers, 2, false));
        release (downPosition);
    }

private:
    juce::MouseEvent makeEvent (juce::Point<float> position, juce::ModifierKeys mods, int clicks, bool dragged) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, downPosition, now, clicks, dragged };
    }
};

// Test drawings are kept for a person to look at: in the build folder's test-artefacts/, or,
// where the build does not name that folder, in test-artefacts/ beside the test program.
inline juce::File writeArtefact (const juce::Image& image, const juce::String& name)
{
   #ifdef VELUNOR_ARTEFACT_FOLDER
    const juce::File folder (VELUNOR_ARTEFACT_FOLDER);
   #else
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("test-artefacts");
   #endif
    folder.createDirectory();

    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return file;
}
} // namespace velunor::test

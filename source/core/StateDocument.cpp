#include "core/StateDocument.h"

#include <cmath>

namespace velunor
{
namespace
{
    void replaceNonFiniteParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state)
    {
        static const juce::Identifier idId { "id" }, valueId { "value" };

        for (auto child : tree)
        {
            if (! child.hasProperty (valueId) || std::isfinite ((double) child.getProperty (valueId)))
                continue;

            if (auto* parameter = state.getParameter (child.getProperty (idId).toString()))
                child.setProperty (valueId, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
            else
                child.removeProperty (valueId, nullptr);
        }
    }
} // namespace

bool replaceStateFromXml (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml)
{
    // The same test as XmlElement::hasTagName, without its debug complaint about the case.
    const auto type = state.state.getType();

    if (! xml.getTagName().equalsIgnoreCase (type.toString()))
        return false;

    auto newState = juce::ValueTree::fromXml (xml);

    if (newState.getType() != type)
    {
        juce::ValueTree retyped (type);
        retyped.copyPropertiesAndChildrenFrom (newState, nullptr);
        newState = retyped;
    }

    replaceNonFiniteParameterValues (newState, state);
    state.replaceState (newState);
    return true;
}

std::unique_ptr<juce::XmlElement> parseStateDocument (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}
} // namespace velunor

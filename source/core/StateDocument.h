#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor
{
// Replaces the whole parameter state with a document from outside (a host's state blob or a
// preset file) when its root tag is the state's type, compared without regard to case; returns
// whether it did. Nothing in the document is trusted: the new tree keeps the state's own type
// whatever the root's spelling, and a value that is not a finite number leaves its parameter as
// it was instead of reaching it as NaN or infinity.
bool replaceStateFromXml (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml);

// Parses the text of a state document; null when it is no XML document. A document type
// declaration is refused unread: our documents never carry one, and JUCE's parser recurses
// without end (and crashes) on an entity whose text names the entity itself.
std::unique_ptr<juce::XmlElement> parseStateDocument (const juce::String& text);
} // namespace velunor

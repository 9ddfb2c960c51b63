#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor
{
// Replaces the whole parameter state with a document from outside (a host's state blob or a
// preset file) when its root tag is the state's type, compared without regard to case; returns
// whether it did. Nothing in the document is trusted, and the state takes it in the form in which
// it will save it again: the state's own type whatever the root's spelling, each property name
// once, one PARAM child per parameter holding the value the parameter takes (brought into its
// range and onto its steps; the default for a parameter the document leaves out; the current
// value where the document's is not a finite number), and nothing else. So a state once taken
// saves and restores to itself.
bool replaceStateFromXml (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml);

// Parses the text of a state document; null when it is no XML document. What our documents
// never carry and JUCE's parser cannot be trusted with is refused unread: a document type
// declaration (it recurses without end, and crashes, on an entity whose text names the entity
// itself), a processing instruction after the opening XML declaration (it loops for ever on one
// inside an element followed by text), and any "&" but a sound character reference (it reads
// past the end of a text ending in "&#x", and makes text that is not UTF-8 of a number beyond
// Unicode).
std::unique_ptr<juce::XmlElement> parseStateDocument (const juce::String& text);
} // namespace velunor

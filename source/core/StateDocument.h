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

// Whether the text's bytes, up to its end, are UTF-8 in its one shortest form with no sequence
// cut short, as every text the state takes in must be. JUCE checks only the shape of a sequence
// and takes an overlong one (C0 80 for a zero, say); copying such a string, it writes past the
// end of the buffer it sized for the shorter form.
bool isShortestFormUtf8 (const juce::String& text);

// Parses the text of a state document; null when it is no XML document. What our documents
// never carry and JUCE cannot be trusted with is refused unread: bytes that are not UTF-8 in its
// shortest form (JUCE writes past the end of a string's buffer when it copies an overlong
// sequence, and reads past its end after a sequence cut short), a document type
// declaration (it recurses without end, and crashes, on an entity whose text names the entity
// itself), a processing instruction after the opening XML declaration (it loops for ever on one
// inside an element followed by text), any "&" but a sound character reference (it reads past
// the end of a text ending in "&#x", and makes text that is not UTF-8 of a number that names no
// Unicode character), and more than 256 elements (it recurses once per level of nesting, so deep
// enough nesting runs the thread out of stack).
std::unique_ptr<juce::XmlElement> parseStateDocument (const juce::String& text);
} // namespace velunor

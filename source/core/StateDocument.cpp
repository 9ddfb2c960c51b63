#include "core/StateDocument.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace velunor
{
namespace
{
    const juce::Identifier& paramType()
    {
        static const juce::Identifier id { "PARAM" };
        return id;
    }

    const juce::Identifier& idProperty()
    {
        static const juce::Identifier id { "id" };
        return id;
    }

    const juce::Identifier& valueProperty()
    {
        static const juce::Identifier id { "value" };
        return id;
    }

    // A document's value as a number, read strictly: the whole text, white space around it aside,
    // must be one decimal number; anything else is not a number. JUCE's own reader would take any
    // prefix ("12abc" as 12, "abc" as 0) and overflows its exponent on a long one.
    double numberIn (const juce::var& value)
    {
        constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();

        if (! value.isString())
            return value.isDouble() || value.isInt() || value.isInt64() || value.isBool() ? (double) value : notANumber;

        const auto text = value.toString().trim().toStdString();
        const auto* end = text.data() + text.size();
        double number = 0.0;
        const auto result = std::from_chars (text.data(), end, number);
        return result.ec == std::errc() && result.ptr == end ? number : notANumber;
    }

    // The plain value a parameter takes from a document's value: a number is brought into the
    // range and onto its steps; a value that is not a finite number leaves the parameter as it
    // is; none gives the default, as JUCE's state does for a parameter a document leaves out.
    double valueTaken (const juce::RangedAudioParameter& parameter, const juce::var* value)
    {
        if (value == nullptr)
            return parameter.convertFrom0to1 (parameter.getDefaultValue());

        const auto number = numberIn (*value);

        if (! std::isfinite (number))
            return parameter.convertFrom0to1 (parameter.getValue());

        // Clamped while still a double: a number beyond the range of float has no float value.
        const auto& range = parameter.getNormalisableRange();
        const auto clamped = (float) juce::jlimit ((double) range.start, (double) range.end, number);
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (clamped));
    }

    juce::ValueTree parameterChild (const juce::RangedAudioParameter& parameter, const juce::var* value)
    {
        juce::ValueTree child (paramType());
        child.setProperty (idProperty(), parameter.getParameterID(), nullptr);
        child.setProperty (valueProperty(), valueTaken (parameter, value), nullptr);
        return child;
    }

    // Whether every "&" starts a reference that JUCE's parser reads safely and to a character:
    // one of the five named ones, or a number of at most 8 hex or 12 decimal digits naming a
    // Unicode character (1 to 0x10FFFF, surrogates aside), closed by ";". JUCE reads past the end
    // of a text that ends in "&#x", and turns any other number into text that is not UTF-8 (which
    // would then be saved in a blob that no restore takes); our documents carry nothing else.
    bool hasOnlySoundReferences (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            if (p.getAndAdvance() != '&')
                continue;

            bool named = false;

            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                named = named || p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0;

            if (named)
                continue;

            if (*p != '#')
                return false;

            ++p;
            const auto hex = *p == 'x' || *p == 'X';

            if (hex)
                ++p;

            juce::uint32 code = 0;
            int digits = 0;

            for (;; ++p, ++digits)
            {
                const auto c = *p;
                const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (c) : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);

                if (digit < 0)
                    break;

                code = code * (hex ? 16u : 10u) + (juce::uint32) digit;

                if (code > 0x10ffff || digits >= (hex ? 8 : 12))
                    return false;
            }

            if (digits == 0 || code == 0 || (code >= 0xd800 && code <= 0xdfff) || *p != ';')
                return false;
        }

        return true;
    }

    // Whether the text can hold at most a few hundred elements, six times what ours hold: every
    // element starts with a "<" that no "/" follows. JUCE's parser, and JUCE's trees after it,
    // recurse once per level of nesting, and a blob of a million nested elements would run the
    // host's thread out of stack; bounding the elements bounds the nesting.
    bool hasFewElements (const juce::String& text)
    {
        constexpr int maximumElements = 256;
        int elements = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() == '<' && *p != '/' && ++elements > maximumElements)
                return false;

        return true;
    }

    // The document in exactly the form in which the state keeps it and will save it again, so
    // that whatever was taken in is saved as it was applied: the state's own type whatever the
    // root's spelling; the root's properties, each name once; and one PARAM child for every
    // parameter, holding the value the parameter takes. Where a document names a parameter more
    // than once, the last child counts, as in JUCE's state; children naming no parameter, and
    // their other attributes, have no effect and are not kept.
    juce::ValueTree canonicalState (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& document)
    {
        juce::ValueTree result (state.state.getType());

        for (int i = 0; i < document.getNumProperties(); ++i)
        {
            const auto name = document.getPropertyName (i);

            // A name given twice keeps its first value, the one a reading of the document finds.
            // Setting it again would also have JUCE compare the two values, and two empty binary
            // values reach memcmp with a null pointer.
            if (! result.hasProperty (name))
                result.setProperty (name, document.getProperty (name), nullptr);
        }

        std::set<const juce::RangedAudioParameter*> named;

        for (int i = document.getNumChildren(); --i >= 0;)
        {
            const auto child = document.getChild (i);
            const auto* parameter = state.getParameter (child.getProperty (idProperty()).toString());

            if (parameter != nullptr && named.insert (parameter).second)
                result.addChild (parameterChild (*parameter, child.getPropertyPointer (valueProperty())), 0, nullptr);
        }

        for (auto* p : state.processor.getParameters())
            if (const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p))
                if (named.count (parameter) == 0)
                    result.appendChild (parameterChild (*parameter, nullptr), nullptr);

        return result;
    }
} // namespace

bool isShortestFormUtf8 (const juce::String& text)
{
    for (auto* p = reinterpret_cast<const juce::uint8*> (text.toRawUTF8()); *p != 0;)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        // How many bytes follow the first, and the range of the second: narrower after E0, ED,
        // F0 and F4, which would otherwise begin overlong forms, surrogates or numbers beyond
        // Unicode.
        int following = 0;
        juce::uint8 low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            following = 1;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            following = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            following = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
        {
            return false;
        }

        if (*p < low || *p > high)
            return false;

        for (++p; --following > 0; ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }

    return true;
}

bool replaceStateFromXml (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& xml)
{
    // The same test as XmlElement::hasTagName, without its debug complaint about the case.
    if (! xml.getTagName().equalsIgnoreCase (state.state.getType().toString()))
        return false;

    state.replaceState (canonicalState (state, juce::ValueTree::fromXml (xml)));
    return true;
}

std::unique_ptr<juce::XmlElement> parseStateDocument (const juce::String& text)
{
    // First, before JUCE makes any other string of it.
    if (! isShortestFormUtf8 (text))
        return {};

    if (text.containsIgnoreCase ("<!DOCTYPE") || ! hasOnlySoundReferences (text) || ! hasFewElements (text))
        return {};

    auto body = text.trimStart();

    if (body.startsWith ("<?xml"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);

    if (body.contains ("<?"))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}
} // namespace velunor

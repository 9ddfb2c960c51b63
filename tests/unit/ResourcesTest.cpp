/*
 * Checks the files embedded through BinaryData: their names and lookups, the structure of the
 * images and the exact bytes of the factory preset. The resources table is the shared reference,
 * and its order matters, since one test compares it index by index with the generated list and the
 * image test picks entries by index. The last test goes further and loads the preset into a
 * processor, to show that the file agrees with the parameters' own defaults.
 */
#include "support/ProcessorFixture.h"

#include "BinaryData.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace velunor
{
using test::ProcessorFixture;

namespace
{
    struct Resource
    {
        const char* identifier;
        const char* fileName;
        const char* data;
        int size;
    };

    // Must stay in the order of BinaryData::namedResourceList, with the five images at indices 0
    // to 4. A new resource needs an entry here and a higher count in the first test.
    const Resource resources[] = {
        { "background_png", "background.png", BinaryData::background_png, BinaryData::background_pngSize },
        { "qorv_logo_png", "qorv_logo.png", BinaryData::qorv_logo_png, BinaryData::qorv_logo_pngSize },
        { "Brinmoorknob_png", "Brinmoor-knob.png", BinaryData::Brinmoorknob_png, BinaryData::Brinmoorknob_pngSize },
        { "Brinmoorrectoff_png", "Brinmoor-rect-off.png", BinaryData::Brinmoorrectoff_png, BinaryData::Brinmoorrectoff_pngSize },
        { "Brinmoorrecton_png", "Brinmoor-rect-on.png", BinaryData::Brinmoorrecton_png, BinaryData::Brinmoorrecton_pngSize },
        { "OxaniumBold_ttf", "Oxanium-Bold.ttf", BinaryData::OxaniumBold_ttf, BinaryData::OxaniumBold_ttfSize },
        { "BarlowCondensedLight_ttf", "BarlowCondensed-Light.ttf", BinaryData::BarlowCondensedLight_ttf, BinaryData::BarlowCondensedLight_ttfSize },
        { "BarlowCondensedMedium_ttf", "BarlowCondensed-Medium.ttf", BinaryData::BarlowCondensedMedium_ttf, BinaryData::BarlowCondensedMedium_ttfSize },
        { "RajdhaniMedium_ttf", "Rajdhani-Medium.ttf", BinaryData::RajdhaniMedium_ttf, BinaryData::RajdhaniMedium_ttfSize },
        { "Default_vlnpreset", "Default.vlnpreset", BinaryData::Default_vlnpreset, BinaryData::Default_vlnpresetSize },
    };

    // The size is compared first so that memcmp never reads past short data. The prefix is
    // measured with strlen, so it cannot contain a zero byte.
    bool startsWith (const char* data, int size, const char* prefix)
    {
        const auto length = (int) std::strlen (prefix);
        return size >= length && std::memcmp (data, prefix, (size_t) length) == 0;
    }
} // namespace

TEST (Resources, ListsTheTenIdentifiersAndFileNamesInOrder)
{
    // Fatal on purpose: the loop runs to the generated list's size and would index past resources
    // if that list were longer.
    ASSERT_EQ (BinaryData::namedResourceListSize, 10);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (resources[i].fileName);
        EXPECT_STREQ (BinaryData::namedResourceList[i], resources[i].identifier);
        EXPECT_STREQ (BinaryData::originalFilenames[i], resources[i].fileName);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (resources[i].identifier), resources[i].fileName);

        // A size no resource can have, so the check below passes only if the lookup wrote the
        // value.
        int size = -1;
        // Compares addresses: the lookup must return the embedded array itself.
        EXPECT_EQ (BinaryData::getNamedResource (resources[i].identifier, size), resources[i].data);
        EXPECT_EQ (size, resources[i].size);
        EXPECT_GT (size, 0);
    }
}

TEST (Resources, LookupsFindIdentifiersOnly)
{
    int size = -1;
    const auto* background = BinaryData::getNamedResource ("background_png", size);
    ASSERT_NE (background, nullptr);
    EXPECT_TRUE (startsWith (background, size, "\x89PNG\r\n\x1a\n"));

    const auto* preset = BinaryData::getNamedResource ("Default_vlnpreset", size);
    ASSERT_NE (preset, nullptr);
    // The same size is asserted in FactoryPresetBytes; a changed preset needs both updated.
    EXPECT_EQ (size, 1822);
    EXPECT_TRUE (startsWith (preset, size, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // File names, unknown identifiers, an empty text and a null pointer find nothing.
    for (const char* name : { "background.png", "Default.vlnpreset", "background_pn", "nothing", "" })
    {
        SCOPED_TRACE (name);
        // Set back for each name, so that the 0 expected below comes from this failed lookup and
        // not from the one before.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (Resources, HoldExactlyOnePresetFile)
{
    juce::StringArray presetFiles;

    // Searches the original file names, because identifiers have the dot replaced by an
    // underscore. Case is ignored, so a file ending in .VLNPRESET would count as well.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::originalFilenames[i]).endsWithIgnoreCase (".vlnpreset"))
            presetFiles.add (BinaryData::originalFilenames[i]);

    // Comparing whole arrays checks the number and the name at once.
    EXPECT_EQ (presetFiles, juce::StringArray ("Default.vlnpreset"));
}

// Each image is a non-interlaced 8-bit PNG of its size and layout, with nothing but header,
// image data and end chunks, every chunk intact; decoded, it keeps that size and layout, and an
// image with alpha is transparent in its corner and opaque in its middle.
TEST (Resources, ImagesArePlainPngsOfTheirSizesAndLayouts)
{
    struct Expected
    {
        // index refers to the resources table; alpha decides both the expected colour type in the
        // header and the decoded pixel format.
        int index, width, height;
        bool alpha;
    };

    const Expected images[] = {
        { 0, 1220, 790, false }, { 1, 592, 380, true }, { 2, 630, 630, true }, { 3, 612, 225, true }, { 4, 631, 225, true },
    };

    for (const auto& expected : images)
    {
        const auto& resource = resources[expected.index];
        SCOPED_TRACE (resource.fileName);
        // Unsigned, so that bytes of 0x80 and above do not turn negative when read.
        const auto* bytes = reinterpret_cast<const juce::uint8*> (resource.data);
        const auto size = (size_t) resource.size;

        ASSERT_TRUE (startsWith (resource.data, resource.size, "\x89PNG\r\n\x1a\n"));

        juce::StringArray chunkTypes;

        // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data
        // and a 4-byte CRC, so it takes 12 bytes more than its data: the 13-byte IHDR moves pos
        // from 8 to 33.
        for (size_t pos = 8; pos < size;)
        {
            // Checked before the length is read, and again with the length before the data is
            // touched. Stray bytes after the last chunk fail here too, so the chunks must fill the
            // file exactly.
            ASSERT_LE (pos + 12, size);
            const auto length = (size_t) juce::ByteOrder::bigEndianInt (bytes + pos);
            ASSERT_LE (pos + 12 + length, size);
            const auto type = juce::String ((const char*) bytes + pos + 4, 4);
            chunkTypes.add (type);

            // A PNG CRC covers the type and the data but not the length field, hence the start at
            // pos + 4 and the 4 extra bytes; for IHDR that is 17 bytes.
            const auto crc = crc32 (0L, bytes + pos + 4, (uInt) (length + 4));
            EXPECT_EQ ((juce::uint32) crc, juce::ByteOrder::bigEndianInt (bytes + pos + 8 + length)) << type;

            if (type == "IHDR")
            {
                // Guards the fixed offsets below, the highest of which is 12.
                ASSERT_EQ (length, 13u);
                const auto* header = bytes + pos + 8;
                EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (header), expected.width);
                EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (header + 4), expected.height);
                EXPECT_EQ (header[8], 8);                          // bits per channel
                EXPECT_EQ (header[9], expected.alpha ? 6 : 2);     // RGBA or RGB
                EXPECT_EQ (header[12], 0);                         // not interlaced
            }

            pos += 12 + length;
        }

        // Header, at least one data chunk and end. It also makes the first and last index valid.
        ASSERT_GE (chunkTypes.size(), 3);
        EXPECT_EQ (chunkTypes[0], "IHDR");
        EXPECT_EQ (chunkTypes[chunkTypes.size() - 1], "IEND");

        // The image data may be split over several IDAT chunks, but nothing else may stand between
        // header and end.
        for (int i = 1; i < chunkTypes.size() - 1; ++i)
            EXPECT_EQ (chunkTypes[i], "IDAT");

        // Intact chunks do not prove that the compressed data inside them decodes, so the image is
        // loaded as well.
        const auto image = juce::ImageFileFormat::loadFrom (resource.data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_EQ (image.getFormat(), expected.alpha ? juce::Image::ARGB : juce::Image::RGB);

        if (expected.alpha)
        {
            // Corner and middle together show that the alpha channel is really used, for example
            // at (0, 0) and (296, 190) of the 592 x 380 image.
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (expected.width / 2, expected.height / 2).getAlpha(), 255);
        }
    }
}

// The factory preset's exact bytes: the declaration, a blank line, then each parameter on its
// own line in a fixed order, the line ends mixing CR LF and LF as listed.
TEST (Resources, FactoryPresetBytes)
{
    struct Line
    {
        const char* id;
        const char* value;
        bool endsInLfOnly;
    };

    // Values are compared as text, so 30.00000190734863 must not be shortened to 30.0, and neither
    // the order nor the line-end flags may be tidied up.
    const Line params[] = {
        { "bypass", "0.0", false }, { "delayDivision", "12.0", false }, { "delayEnabled", "0.0", false },
        { "delayFeedback", "35.0", false }, { "delayHighCutHz", "9000.0009765625", false },
        { "delayLowCutHz", "80.0", false }, { "delayMix", "35.0", false }, { "delayPingPong", "0.0", false },
        { "delaySync", "1.0", false }, { "delayTapeMode", "0.0", false }, { "delayTapeSaturation", "35.0", false },
        { "delayTapeWowFlutter", "30.00000190734863", false }, { "delayTimeMs", "350.0000305175781", false },
        { "gateAutoPan", "0.0", false }, { "gateAutoPanAmount", "100.0", true }, { "gateDepth", "100.0", true },
        { "gateDivision", "12.0", false }, { "gateEnabled", "0.0", false }, { "gatePulseWidth", "50.0", false },
        { "gateRateHz", "4.0", true }, { "gateSineShape", "0.0", true }, { "gateSmooth", "25.0", true },
        { "gateSync", "1.0", true }, { "gateGatedEnabled", "1.0", true }, { "inputGain", "0.0", true },
        { "masterMix", "100.0", true }, { "outputGain", "0.0", true }, { "reverbDamping", "45.0", false },
        { "reverbDecay", "3.5", false }, { "reverbEnabled", "0.0", false }, { "reverbMix", "40.0", false },
        { "reverbModulation", "30.00000190734863", false }, { "reverbPreDelayMs", "15.0", false },
        { "reverbSize", "65.0", false }, { "shimmerAirAmount", "50.0", true }, { "shimmerAmount", "50.0", true },
        { "shimmerCharacter", "0.0", true }, { "shimmerEnabled", "0.0", true }, { "shimmerMix", "45.0", true },
        { "shimmerSpace", "50.0", true },
    };

    juce::String expected ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n");

    for (const auto& p : params)
        expected << "  <PARAM id=\"" << p.id << "\" value=\"" << p.value << "\"/>" << (p.endsInLfOnly ? "\n" : "\r\n");

    expected << "</PARAMETERS>\r\n";

    ASSERT_EQ (BinaryData::Default_vlnpresetSize, 1822);
    // Built with an explicit length so that every byte counts, even after a zero byte.
    const std::string actual (BinaryData::Default_vlnpreset, (size_t) BinaryData::Default_vlnpresetSize);
    EXPECT_EQ (actual, expected.toStdString());
}

TEST (Resources, FactoryPresetGivesEveryParameterItsDefaultAndTheDefaultOrder)
{
    ProcessorFixture f;

    // Moves each parameter well away from where it stands: a normalised 1.0 becomes 0.1, and 0.5
    // becomes 0.9. A parameter that the preset failed to set would then miss its default below.
    for (auto* p : f.processor.getParameters())
        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);

    // Reversed for the same reason, so that the default order afterwards has to come from loading.
    f.processor.setStageOrder ({ 2, 1, 0 });

    ASSERT_TRUE (f.processor.getPresetManager().loadPreset ({ "Default", true, {} }));

    for (auto* p : f.processor.getParameters())
    {
        // The cast is needed for paramID, which names the failing parameter in the message.
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << ranged->paramID;
    }

    EXPECT_EQ (f.processor.getStageOrder(), defaultStageOrder);
    // The preset text holds no stage order, so after loading the state must not carry one either.
    EXPECT_FALSE (f.processor.apvts.state.hasProperty ("stageOrder"));
    EXPECT_EQ (f.processor.getPresetManager().getCurrentPresetName(), "Default");
}
} // namespace velunor

// The embedded pictures keep the pixel sizes and PNG formats the style sheet is laid out for.
#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
    // Carries the four IHDR values the picture test compares. The defaults cannot pass for a real
    // picture: a width of 0 and a colour type of -1 match no row of the table.
    struct PngHeader
    {
        uint32_t width = 0, height = 0;
        int bitDepth = 0, colourType = -1;
    };

    // PNG stores its integers most significant byte first, and shifting gives the same result on
    // any machine: 00 00 03 F1 becomes 3 * 256 + 241 = 1009. Each byte is widened before its
    // shift, so a high first byte never reaches a sign bit.
    uint32_t bigEndian32 (const unsigned char* p)
    {
        return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | uint32_t (p[3]);
    }

    bool readPngHeader (const char* resourceName, PngHeader& header)
    {
        int size = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource (resourceName, size));
        static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

        // 33 bytes are the 8-byte signature plus the whole IHDR chunk: length 4, name 4, data 13,
        // checksum 4. The null and size checks stand first so that the comparisons stay within the
        // resource.
        if (bytes == nullptr || size < 33 || std::memcmp (bytes, signature, 8) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
            return false;

        // The IHDR data begins at offset 16, after the signature, length and chunk name.
        header = { bigEndian32 (bytes + 16), bigEndian32 (bytes + 20), bytes[24], bytes[25] };
        return true;
    }

    // Colour type numbers as the PNG format defines them, without and with an alpha channel.
    constexpr int rgb = 2, rgba = 6;

    struct Picture
    {
        const char* resource;
        uint32_t width, height;
        int colourType;
    };

    const Picture pictures[] = {
        { "jack_png", 34, 34, rgba },
        { "knob_png", 69, 69, rgba },
        { "logo_png", 1009, 374, rgba },
        { "panelamplifier_png", 133, 428, rgb },
        { "panelarp_png", 245, 228, rgb },
        { "panelchorus_png", 245, 228, rgb },
        { "panelclock_png", 163, 186, rgb },
        { "paneldelay_png", 254, 228, rgb },
        { "paneldistortion_png", 245, 228, rgb },
        { "panelenvelope_png", 170, 428, rgb },
        { "panelfilter_png", 136, 428, rgb },
        { "panelflanger_png", 245, 228, rgb },
        { "panelkeyboardframe_png", 1533, 208, rgb },
        { "panelmaster_png", 163, 305, rgb },
        { "panelmixer_png", 190, 428, rgb },
        { "panelmodulation_png", 257, 228, rgb },
        { "panelosc1_png", 171, 428, rgb },
        { "panelosc2_png", 163, 428, rgb },
        { "panelpatchbay_png", 284, 428, rgb },
        { "panelreverb_png", 202, 228, rgb },
        { "panelsh_png", 202, 228, rgb },
        { "panelsubnoise_png", 126, 428, rgb },
        { "paneltopbar_png", 1533, 90, rgb },
        { "panelutility_png", 415, 228, rgba },
        { "panelvoice_png", 163, 186, rgb },
        { "panelwheel_png", 163, 228, rgb },
        { "raster_png", 192, 183, rgba },
    };
}

TEST (PageArt, EveryPictureHasItsPixelSizeAndEightBitColourType)
{
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.resource);
        PngHeader header;
        // A failed read ends the test here, so an unfilled header is never compared.
        ASSERT_TRUE (readPngHeader (picture.resource, header));
        EXPECT_EQ (header.width, picture.width);
        EXPECT_EQ (header.height, picture.height);
        EXPECT_EQ (header.bitDepth, 8);
        EXPECT_EQ (header.colourType, picture.colourType);
    }
}

TEST (PageArt, FontIsATrueTypeFile)
{
    int size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource ("digital7_ttf", size));

    ASSERT_NE (bytes, nullptr);
    // Must come before the read below, which takes the first four bytes.
    ASSERT_GT (size, 12);
    EXPECT_EQ (bigEndian32 (bytes), 0x00010000u); // TrueType outlines, not CFF ("OTTO")
}

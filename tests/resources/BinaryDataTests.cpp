// The generated resource unit: names, order, sizes, trailing zero and the hash lookup.
#include "StagedPage.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Resource name of a file name: space and "." become "_", then anything but [A-Za-z0-9_] goes.
    std::string resourceNameOf (const std::string& fileName)
    {
        std::string name;
        for (char c : fileName)
        {
            // Replacing comes before the filter, so the new underscore is kept: "digital-7.ttf"
            // loses its hyphen and becomes "digital7_ttf".
            if (c == ' ' || c == '.')
                c = '_';
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            if (keep)
                name += c;
        }
        return name;
    }

    std::vector<std::string> originalFilenames()
    {
        // The table is an array of C strings, so two pointers into it serve as the range to copy
        // from.
        return { BinaryData::originalFilenames, BinaryData::originalFilenames + BinaryData::namedResourceListSize };
    }
}

TEST (BinaryData, HoldsTheThirtyFivePageFilesInRelativePathByteOrder)
{
    // The order is that of the whole relative path, although the table stores only file names.
    // "juce-bridge.js" comes before "juce/index.js" because "-" (0x2D) is a smaller byte than "/"
    // (0x2F).
    const std::vector<std::string> expectedOrder {
        "fonts/digital-7.ttf",
        "img/jack.png", "img/knob.png", "img/logo.png", "img/panel-amplifier.png", "img/panel-arp.png",
        "img/panel-chorus.png", "img/panel-clock.png", "img/panel-delay.png", "img/panel-distortion.png",
        "img/panel-envelope.png", "img/panel-filter.png", "img/panel-flanger.png", "img/panel-keyboardframe.png",
        "img/panel-master.png", "img/panel-mixer.png", "img/panel-modulation.png", "img/panel-osc1.png",
        "img/panel-osc2.png", "img/panel-patchbay.png", "img/panel-reverb.png", "img/panel-sh.png",
        "img/panel-subnoise.png", "img/panel-topbar.png", "img/panel-utility.png", "img/panel-voice.png",
        "img/panel-wheel.png", "img/raster.mp4", "img/raster.png",
        "index.html", "juce-bridge.js", "juce/check_native_interop.js", "juce/index.js", "style.css", "synth.js",
    };

    ASSERT_EQ (BinaryData::namedResourceListSize, 35);

    std::vector<std::string> expectedNames;
    // Keeps what follows the last slash, or the whole path if there is none: "juce/index.js" gives
    // "index.js", "style.css" stays as it is.
    for (const auto& path : expectedOrder)
        expectedNames.push_back (path.substr (path.rfind ('/') == std::string::npos ? 0 : path.rfind ('/') + 1));

    EXPECT_EQ (originalFilenames(), expectedNames);
}

TEST (BinaryData, ResourceNamesFollowTheNamingRuleForEveryEntry)
{
    // The rule drops characters, so two different file names could end up as one resource name;
    // the set would then hold fewer than 35.
    std::set<std::string> distinct;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        EXPECT_EQ (resourceNameOf (BinaryData::originalFilenames[i]), BinaryData::namedResourceList[i]) << "entry " << i;
        distinct.insert (BinaryData::namedResourceList[i]);
    }

    EXPECT_EQ (distinct.size(), 35u);
    // Written-out names check the rule independently of the helper above, and pin three positions
    // in the table.
    EXPECT_STREQ (BinaryData::namedResourceList[30], "jucebridge_js");
    EXPECT_STREQ (BinaryData::namedResourceList[31], "check_native_interop_js");
    EXPECT_STREQ (BinaryData::namedResourceList[0], "digital7_ttf");
}

TEST (BinaryData, EveryResourceIsTheStagedFileByteForByteFollowedByAZeroByte)
{
    const auto paths = vant::test::stagedPathsByFileName();

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (BinaryData::originalFilenames[i]);
        const auto found = paths.find (BinaryData::originalFilenames[i]);
        // Must be fatal, as found is dereferenced next.
        ASSERT_NE (found, paths.end());
        const auto expected = vant::test::stagedBytes (found->second);

        // Starts at a size no file can have, so a lookup that leaves it untouched cannot pass,
        // even for an empty file.
        int size = -1;
        const char* bytes = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        ASSERT_NE (bytes, nullptr);
        // Equal sizes are required before memcmp, which reads expected.getSize() bytes from both
        // sides.
        ASSERT_EQ ((size_t) size, expected.getSize());
        EXPECT_EQ (std::memcmp (bytes, expected.getData(), expected.getSize()), 0);
        // The zero byte lies just past the reported size and is not counted in it.
        EXPECT_EQ (bytes[size], 0);
    }
}

TEST (BinaryData, IndexHtmlIsTheWholeDocument)
{
    int size = 0;
    const char* bytes = BinaryData::getNamedResource ("index_html", size);

    ASSERT_NE (bytes, nullptr);
    EXPECT_EQ (size, BinaryData::index_htmlSize);
    // 15 is the length of the doctype text, so the comparison reads no further into the page.
    EXPECT_EQ (std::string (bytes, 15), "<!DOCTYPE html>");
    EXPECT_EQ (bytes[size], 0);
    EXPECT_EQ (std::strlen (bytes), (size_t) size); // no zero byte inside the document
}

TEST (BinaryData, LookupHashesSignedBytesTimesThirtyOne)
{
    // The lookup never compares the name: any text with the hash of a resource name finds it.
    // "index_html" hashes to 746801912; so does "index_htq" followed by the byte 0xF0 when that byte
    // counts as -16 (31 * 4 - 16 = 108, the "l" it replaces), and only then.
    auto hash = [] (const char* text)
    {
        unsigned int h = 0;
        // The arithmetic is unsigned and wraps modulo 2^32. The cast through signed char gives the
        // same hash whether plain char is signed or not; 0xF0 read as 240 instead of -16 would
        // make the result 256 larger.
        for (; *text != 0; ++text)
            h = 31u * h + (unsigned int) (int) (signed char) *text;
        return h;
    };

    EXPECT_EQ (hash ("index_html"), 746801912u);
    const char lookalike[] = { 'i', 'n', 'd', 'e', 'x', '_', 'h', 't', 'q', (char) 0xF0, 0 };
    ASSERT_EQ (hash (lookalike), 746801912u);

    int size = 0;
    const char* viaLookalike = BinaryData::getNamedResource (lookalike, size);
    // Comparing pointers shows that the lookup returned the very array of index.html, not just
    // equal content.
    EXPECT_EQ (viaLookalike, BinaryData::index_html);
    EXPECT_EQ (size, BinaryData::index_htmlSize);

    std::set<unsigned int> hashes;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        hashes.insert (hash (BinaryData::namedResourceList[i]));
    // As the hash alone decides, two resource names with the same hash could not be told apart;
    // all 35 must differ.
    EXPECT_EQ (hashes.size(), 35u);
}

TEST (BinaryData, FileNamesUnknownEmptyAndNullNamesFindNothing)
{
    // The keys are resource names, so the file name with its dot fails, as do other capitals and a
    // missing last letter.
    for (const char* name : { "index.html", "INDEX_HTML", "index_htm", "no_such_resource", "" })
    {
        // A nonzero start proves that a failed lookup writes 0 to the size.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (BinaryData, RasterVideoStartsWithAnMpeg4FileTypeBox)
{
    int size = 0;
    const char* bytes = BinaryData::getNamedResource ("raster_mp4", size);

    ASSERT_NE (bytes, nullptr);
    // The box opens with a four-byte length followed by its four-letter type, so bytes 4 to 7 must
    // exist before they are read.
    ASSERT_GT (size, 8);
    EXPECT_EQ (std::string (bytes + 4, 4), "ftyp");
}

TEST (BinaryData, IdenticalPicturesAreStoredSeparately)
{
    int arpSize = 0, chorusSize = 0, distortionSize = 0, flangerSize = 0;
    const char* arp = BinaryData::getNamedResource ("panelarp_png", arpSize);
    const char* chorus = BinaryData::getNamedResource ("panelchorus_png", chorusSize);
    const char* distortion = BinaryData::getNamedResource ("paneldistortion_png", distortionSize);
    const char* flanger = BinaryData::getNamedResource ("panelflanger_png", flangerSize);

    ASSERT_TRUE (arp != nullptr && chorus != nullptr && distortion != nullptr && flanger != nullptr);
    // Four distinct addresses in the set mean that no two names share one array.
    EXPECT_EQ (std::set<const char*> ({ arp, chorus, distortion, flanger }).size(), 4u);

    // Fatal, because the memcmp below uses the size of one picture to read both.
    ASSERT_EQ (arpSize, chorusSize);
    EXPECT_EQ (std::memcmp (arp, chorus, (size_t) arpSize), 0);
    EXPECT_EQ (arpSize, distortionSize);
    EXPECT_EQ (arpSize, flangerSize);
}

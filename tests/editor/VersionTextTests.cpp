/*
 * Pins down how version text is split, compared and admitted. Comparing is lenient and reads a
 * number out of nearly anything, while isDottedVersion is strict about the form, so a text can
 * compare as newer and still be refused.
 */
#include <gtest/gtest.h>

#include "UpdateCheck.h"

TEST (VersionText, SplitKeepsTheTextBeforeTheFirstDashAndEmptyParts)
{
    const std::pair<const char*, const char*> cases[] = {
        { "0.1.29", "0|1|29" },
        { "0.1.30-rc1-2", "0|1|30" },
        { "1..2", "1||2" },
        { ".1.", "|1|" },
        { "-beta", "" },
        { "", "" },
    };

    for (const auto& [text, parts] : cases)
        EXPECT_EQ (vant::splitVersion (text).joinIntoString ("|"), parts) << text;

    // Joined text cannot tell an empty list from a list with one empty part, so the size is
    // checked as well.
    EXPECT_EQ (vant::splitVersion ("").size(), 0);
}

TEST (VersionText, NewerComparesPartsAsAtoiReadsThem)
{
    struct Case { const char* candidate; const char* current; bool newer; };
    const Case cases[] = {
        { "0.1.30", "0.1.29", true },
        { "0.1.29.1", "0.1.29", true },
        { "0.1.29.0", "0.1.29", false },
        { "0.1", "0.1.29", false },
        { " 2", "1", true },          // leading blank skipped
        { "+2", "1", true },
        { "-1", "0", false },
        { "1x", "1", false },         // digits up to the first other character
        { "x", "0", false },
        { "", "0.0.0", false },
        { "99999999999999999999", "2147483646", true }, // saturates instead of overflowing
        { "2147483647", "99999999999999999999", false },
        { "-99999999999999999999", "0", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vant::isNewerVersion (c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

TEST (VersionText, OnlyDottedVersionsMayReachThePage)
{
    // One small v may lead, and a dash must be followed by a suffix, which may contain dots.
    const std::pair<const char*, bool> cases[] = {
        { "0.1.30", true },
        { "1", true },
        { "v0.1.30", true },
        { "0.1.30-rc1", true },
        { "10.0.0-beta.2", true },
        { "", false },
        { "v", false },
        { "0.1.x", false },
        { "0..1", false },
        { "0.1.", false },
        { ".1", false },
        { "0.1.30-", false },
        { "0.1.30-rc 1", false },
        { "0.1.30-<b>", false },
        { "0.1.30\n", false },
        { "1234567890.1", false },      // a group of more than nine digits
        { "V0.1", false },
        { "vv0.1", false },
        { "-rc1", false },
    };

    for (const auto& [text, ok] : cases)
        EXPECT_EQ (vant::isDottedVersion (text), ok) << "'" << text << "'";

    // This has 41 well-formed parts, so only its length of 81 characters can rule it out. The next
    // has 35 in all, 33 of them suffix.
    EXPECT_FALSE (vant::isDottedVersion ("1" + juce::String::repeatedString (".1", 40)));
    EXPECT_FALSE (vant::isDottedVersion ("1-" + juce::String::repeatedString ("a", 33)));
}

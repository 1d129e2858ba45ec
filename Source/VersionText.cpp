/*
 * Orders version texts numerically and checks whether one is fit to display. A comparison splits
 * both texts into parts, reads each as a saturating integer and lets the first differing pair
 * decide. The display check is separate and stricter: the comparison doesn't call it and accepts
 * malformed text, reading non-numeric parts as 0.
 */
#include "VersionText.h"

#include <limits>

namespace vant
{
namespace
{
    // C's atoi, saturating at int's range instead of overflowing.
    int readVersionPart (const juce::String& part)
    {
        auto text = part.getCharPointer();

        while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
            ++text;

        const bool negative = *text == '-';
        if (*text == '-' || *text == '+')
            ++text;

        // Capped at 2147483648, one above int's maximum, so that negating it can still reach int's
        // minimum; the final clamp lowers a positive value to 2147483647.
        juce::int64 value = 0;
        for (; *text >= '0' && *text <= '9'; ++text)
            value = juce::jmin (value * 10 + (juce::int64) (*text - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

        if (negative)
            value = -value;

        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), value);
    }
}

juce::StringArray splitVersion (const juce::String& version)
{
    // Suffixes take no part in ordering: "1.2.0-beta" and "1.2.0" both give 1, 2, 0, so neither is
    // newer.
    const auto dash = version.indexOfChar ('-');
    const auto numeric = dash >= 0 ? version.substring (0, dash) : version;

    juce::StringArray parts;
    if (numeric.isNotEmpty())
        parts.addTokens (numeric, ".", "");
    return parts;
}

bool isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    if (candidate.isEmpty())
        return false;

    const auto a = splitVersion (candidate);
    const auto b = splitVersion (current);

    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        // Numeric, not textual: "1.10" beats "1.9", while "1.2" equals "1.2.0".
        const auto partA = i < a.size() ? readVersionPart (a[i]) : 0;
        const auto partB = i < b.size() ? readVersionPart (b[i]) : 0;

        if (partA != partB)
            return partA > partB;
    }

    return false;
}

bool isDottedVersion (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 64)
        return false;

    auto rest = text.startsWithChar ('v') ? text.substring (1) : text;

    const auto dash = rest.indexOfChar ('-');
    if (dash >= 0)
    {
        // Cut at the first dash, so a second one lands in the suffix and is rejected, as in
        // "1.2-rc-1".
        const auto suffix = rest.substring (dash + 1);
        if (suffix.isEmpty() || suffix.length() > 32
            || ! suffix.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."))
            return false;
        rest = rest.substring (0, dash);
    }

    juce::StringArray groups;
    groups.addTokens (rest, ".", "");

    // Catches texts with nothing before the dash, such as "v" or "-beta".
    if (groups.isEmpty() || groups.size() > 16)
        return false;

    // Empty groups come from stray dots, as in "1..2" or "1.".
    for (const auto& group : groups)
        if (group.isEmpty() || group.length() > 9 || ! group.containsOnly ("0123456789"))
            return false;

    return true;
}
}

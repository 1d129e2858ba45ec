/*
 * Builds a table of labelled state texts, each paired with whether restoring it should leave glide
 * at 2. Nearly every text is assembled around the same glide setting, so one parameter shows
 * whether a block was taken or refused. Small lambdas put extra attributes on the root or on the
 * glide child, and the remaining texts are spelled out whole. Each call builds the full table
 * anew, several megabytes of strings, and hands it to the caller by value.
 */
#pragma once

// State texts a damaged or hostile project can hand the processor: the shapes that crashed a host, stalled a
// restore or blew up the next save when the block went through a general XML parser and value tree, and their
// neighbours. Each is about 1 MB or less.

#include "StateBlocks.h"

#include <string>
#include <vector>

namespace stateblocks
{
struct HostileText
{
    // Borrowed, not copied: it must point at text that outlives the entry, as the string literals
    // in the table do.
    const char* what;
    std::string text;
    // Balanced tags alone do not make it true: the 1 MB of nesting closes all its 262144 inner
    // levels and is still marked false.
    bool restoresGlide; // whether it is a well-formed block of the processor's that sets glide to 2
};

inline std::vector<HostileText> hostileStateTexts()
{
    const std::string glide = "<PARAM id=\"glide\" value=\"2\"/>";
    // The attributes follow the tag name directly, so they must bring their own leading space: "
    // a=\"1\"" gives <PARAMETERS a="1">.
    const auto withRoot = [&] (const std::string& attributes) { return "<PARAMETERS" + attributes + ">" + glide + "</PARAMETERS>"; };
    // The extra attributes land after id and value; the entry that needs base64:id ahead of the
    // plain id is therefore written by hand.
    const auto withChild = [&] (const std::string& attributes) { return "<PARAMETERS><PARAM id=\"glide\" value=\"2\"" + attributes + "/></PARAMETERS>"; };
    const std::string megabyte (1 << 20, 'x');

    // The root counts as a level, so 199 and 254 inner tags make 200 and 255. Where many children
    // name glide, they say 1 and the last says 2, so true there means the last one wins. In the
    // unclosed-tag entries glide comes before the damage, so applying settings while still reading
    // would show up as glide at 2.
    return {
        { "a negative base64 size on the root", withRoot (" base64:x=\"-1.A\""), true },
        { "a huge base64 size on the root", withRoot (" base64:x=\"200000000.A\""), true },
        { "a base64 size past 64 bits on the root", withRoot (" base64:x=\"99999999999999999999999.AAAA\""), true },
        { "a base64 size without digits on the root", withRoot (" base64:x=\".AAAA\" base64:y=\"x.\""), true },
        { "a negative base64 size on a child", withChild (" base64:x=\"-1.A\""), true },
        { "a huge base64 size on a child's value", withChild (" base64:value=\"200000000.A\""), true },
        { "a huge base64 size on a child's id", "<PARAMETERS><PARAM base64:id=\"200000000.A\" id=\"glide\" value=\"2\"/></PARAMETERS>", true },
        { "64 KB of ampersands in a value", withRoot (" a=\"" + repeated ("&", 1 << 16) + "\""), false },
        { "1 MB of ampersands in a value", withRoot (" a=\"" + repeated ("&", 1 << 20) + "\""), false },
        { "1 MB of ampersands in the text", "<PARAMETERS>" + glide + repeated ("&", 1 << 20) + "</PARAMETERS>", false },
        { "1 MB of unfinished references", withRoot (" a=\"" + repeated ("&a", 1 << 19) + "\""), false },
        { "an end tag that never closes under 200 levels",
          "<PARAMETERS>" + glide + repeated ("<a>", 199) + "</a" + megabyte, false },
        { "an end tag that never closes under 255 levels",
          "<PARAMETERS>" + glide + repeated ("<a>", 254) + "</a " + megabyte, false },
        { "tags that never close under 255 levels", "<PARAMETERS>" + glide + repeated ("<a>", 254) + megabyte, false },
        { "1 MB of nesting", "<PARAMETERS>" + glide + repeated ("<a>", 1 << 18) + repeated ("</a>", 1 << 18) + "</PARAMETERS>", false },
        { "a 1 MB attribute value on the root", withRoot (" a=\"" + megabyte + "\""), true },
        { "a 1 MB value, a number leading it", "<PARAMETERS><PARAM id=\"glide\" value=\"2" + megabyte + "\"/></PARAMETERS>", true },
        { "1 MB of entities in a value", withRoot (" a=\"" + repeated ("x&amp;y&lt;", 100000) + "\""), true },
        { "a 1 MB attribute name", withRoot (" a" + megabyte + "=\"1\""), true },
        { "100000 attributes on the root", withRoot (distinctAttributes (100000)), true },
        { "100000 attributes on a child", withChild (distinctAttributes (100000)), true },
        { "35000 children naming one parameter", "<PARAMETERS>" + repeated ("<PARAM id=\"glide\" value=\"1\"/>", 35000) + glide + "</PARAMETERS>", true },
        { "60000 children naming no parameter", "<PARAMETERS>" + repeated ("<P id=\"q\" v=\"1\"/>", 60000) + glide + "</PARAMETERS>", true },
        { "a document type", "<!DOCTYPE PARAMETERS [<!ENTITY e \"&e;\">]>" + withRoot (" a=\"&e;\""), false },
        { "an external entity", "<!DOCTYPE PARAMETERS [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + withRoot (" a=\"&e;\""), false },
    };
}
} // namespace stateblocks

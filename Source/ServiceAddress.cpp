/*
 * Splits http and https addresses into their parts and decides which of them may be contacted, for
 * configured addresses as well as redirects. Parsing checks only the form; whether plain http is
 * acceptable is a separate question that callers ask afterwards. A redirect passes through both:
 * the request's address is parsed, the location is resolved against it, and the result is parsed
 * and judged like any other address. Nothing is kept between calls, and refusal shows as no value
 * or an empty string.
 */
#include "ServiceAddress.h"

#include <utility>

namespace vant
{
namespace
{
    bool isPortText (const juce::String& text)
    {
        // At most five digits reach getIntValue, so the number cannot overflow; "65536" passes
        // here and fails the range check below.
        if (text.isEmpty() || text.length() > 5 || ! text.containsOnly ("0123456789"))
            return false;
        const auto port = text.getIntValue();
        return port >= 1 && port <= 65535;
    }

    bool isHostName (const juce::String& host)
    {
        // Letters, digits, dots and hyphens, as DNS names and IPv4 addresses are written.
        return host.isNotEmpty() && host.length() <= 253
               && host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
               && ! host.startsWithChar ('.') && ! host.startsWithChar ('-');
    }

    bool isBracketedIPv6 (const juce::String& host)
    {
        return host.length() > 2 && host.startsWithChar ('[') && host.endsWithChar (']')
               && host.substring (1, host.length() - 1).containsOnly ("0123456789abcdefABCDEF:.");
    }

    bool hasUnsafeCharacter (const juce::String& text)
    {
        // The first comparison covers the blank and every control character below it.
        for (auto c : text)
            if (c <= 0x20 || c == 0x7f || c == '\\')
                return true;
        return false;
    }

    // "scheme:" at the start: an absolute address, judged as it stands.
    bool hasScheme (const juce::String& reference)
    {
        // A colon further along doesn't count: in "a/b:c" the text before it holds a "/", so the
        // reference is relative.
        const auto colon = reference.indexOfChar (':');
        return colon > 0 && juce::CharacterFunctions::isLetter (reference[0])
               && reference.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    }

    // "/a/b?q#f" gives "/a/b" and "?q#f".
    std::pair<juce::String, juce::String> splitAtQuery (const juce::String& text)
    {
        const auto end = text.indexOfAnyOf ("?#");
        return end < 0 ? std::pair (text, juce::String()) : std::pair (text.substring (0, end), text.substring (end));
    }

    // A path without its "." and ".." steps, as a browser resolves them; ".." never climbs above the root.
    juce::String withoutDotSteps (const juce::String& path)
    {
        // The leading "/" is dropped here and put back at the end. "/a/b/../c" gives the steps a,
        // b, .., c; ".." removes b, and the result is "/a/c".
        juce::StringArray steps, kept;
        steps.addTokens (path.substring (1), "/", {});

        for (int i = 0; i < steps.size(); ++i)
        {
            const bool last = i == steps.size() - 1;

            if (steps[i] == "." || steps[i] == "..")
            {
                if (steps[i] == ".." && ! kept.isEmpty())
                    kept.remove (kept.size() - 1);
                if (last)
                    kept.add ({}); // "a/.." names the folder: keep its closing "/"
            }
            else
            {
                kept.add (steps[i]);
            }
        }

        return "/" + kept.joinIntoString ("/");
    }

    // The address that a reference (a link or a redirect's Location) names when read at the given
    // address: absolute, "//host/path" (same scheme), "/path" (same host), "?query" or a path relative
    // to the address's folder.
    juce::String resolveReference (const ServiceAddress& base, const juce::String& reference)
    {
        if (hasScheme (reference))
            return reference;

        if (reference.startsWith ("//"))
            return base.scheme + ":" + reference;

        const auto origin = base.scheme + "://" + base.host + (base.port.isEmpty() ? juce::String() : ":" + base.port);
        auto basePath = splitAtQuery (base.pathAndQuery).first;
        if (basePath.isEmpty())
            basePath = "/";

        if (reference.startsWithChar ('?') || reference.startsWithChar ('#'))
            return origin + basePath + reference;

        const auto [referencePath, rest] = splitAtQuery (reference);
        // The base's last step is cut but its slash kept: "../v.php" read at "/api/version.php"
        // becomes "/api/../v.php", then "/v.php".
        const auto path = referencePath.startsWithChar ('/') ? referencePath
                                                             : basePath.upToLastOccurrenceOf ("/", true, false) + referencePath;

        return origin + withoutDotSteps (path) + rest;
    }
}

std::optional<ServiceAddress> parseServiceAddress (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 2048 || hasUnsafeCharacter (text))
        return std::nullopt;

    ServiceAddress address;
    juce::String rest;

    if (text.startsWithIgnoreCase ("https://"))
    {
        // Stored in lower case whatever the text used, because later checks compare the scheme
        // exactly.
        address.scheme = "https";
        rest = text.substring (8);
    }
    else if (text.startsWithIgnoreCase ("http://"))
    {
        address.scheme = "http";
        rest = text.substring (7);
    }
    else
    {
        return std::nullopt;
    }

    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    address.pathAndQuery = authorityEnd < 0 ? juce::String() : rest.substring (authorityEnd);

    // User info ("user@host") would let a text that looks like one host name another.
    if (authority.containsChar ('@'))
        return std::nullopt;

    // Colons inside an IPv6 host are not port separators. In "[::1]:8080" the last colon follows
    // the bracket and starts the port; in "[::1]" it precedes it, so there is no port. With
    // neither character both are -1 and the whole authority is the host.
    const auto bracketEnd = authority.lastIndexOfChar (']');
    const auto colon = authority.lastIndexOfChar (':');

    if (colon > bracketEnd)
    {
        address.host = authority.substring (0, colon);
        address.port = authority.substring (colon + 1);

        if (! isPortText (address.port))
            return std::nullopt;
    }
    else
    {
        address.host = authority;
    }

    if (! (isHostName (address.host) || isBracketedIPv6 (address.host)))
        return std::nullopt;

    address.loopback = address.host == "127.0.0.1" || address.host == "[::1]" || address.host.equalsIgnoreCase ("localhost");
    return address;
}

bool isPermittedServiceAddress (const ServiceAddress& address)
{
    return address.scheme == "https" || (address.scheme == "http" && address.loopback);
}

juce::String redirectTarget (const juce::String& requestAddress, const juce::String& location)
{
    const auto from = parseServiceAddress (requestAddress);
    if (! from)
        return {};

    // Surrounding blanks must go first, as the parser rejects any address containing one.
    const auto reference = location.trim();
    if (reference.isEmpty())
        return {};

    const auto target = resolveReference (*from, reference);
    // An absolute or "//host" reference can name another host, so the resolved text is checked
    // afresh.
    const auto to = parseServiceAddress (target);

    if (! to || ! isPermittedServiceAddress (*to))
        return {};

    // The permission check still lets http through on loopback; this stops an https request from
    // ending up there.
    if (from->scheme == "https" && to->scheme != "https")
        return {};

    return target;
}
}

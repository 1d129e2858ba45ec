#include "ServiceAddress.h"

namespace vant
{
namespace
{
    bool isPortText (const juce::String& text)
    {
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
        for (auto c : text)
            if (c <= 0x20 || c == 0x7f || c == '\\')
                return true;
        return false;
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

    auto target = location.trim();

    if (target.startsWithChar ('/') && ! target.startsWith ("//"))
        target = from->scheme + "://" + from->host + (from->port.isEmpty() ? juce::String() : ":" + from->port) + target;

    const auto to = parseServiceAddress (target);

    if (! to || ! isPermittedServiceAddress (*to))
        return {};

    if (from->scheme == "https" && to->scheme != "https")
        return {};

    return target;
}
}

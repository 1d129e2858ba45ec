#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Addresses of the update service: what the setting may name and where a redirect may lead.
namespace vant
{
    struct ServiceAddress
    {
        juce::String scheme;       // "https" or "http", lower case
        juce::String host;         // as written; an IPv6 host keeps its brackets
        juce::String port;         // digits, or empty
        juce::String pathAndQuery; // from the first "/", "?" or "#" on, or empty
        bool loopback = false;     // 127.0.0.1, [::1] or localhost
    };

    // Splits an absolute http or https address. No value for anything else: another scheme, user info,
    // blanks, control characters, backslashes, an empty or malformed host, a port outside 1..65535.
    std::optional<ServiceAddress> parseServiceAddress (const juce::String& text);

    // The service is reached over HTTPS only; plain http is allowed on this machine's loopback, so that a
    // local test server can stand in for it.
    bool isPermittedServiceAddress (const ServiceAddress& address);

    // The address a redirect answer leads to, or empty when it must not be followed. The location is
    // resolved against the request's address as a link is ("//host/path" keeps the scheme, "/path" the
    // host and port, "x.php" and "../v.php" replace the last step of the path); the result must be a
    // permitted address, and a request made over HTTPS never continues without it.
    juce::String redirectTarget (const juce::String& requestAddress, const juce::String& location);
}

/*
 * Checks which addresses the update service may have, at two points: parseUpdateServiceUrl judges
 * the configured address, and redirectTarget judges the one an answering server points to. Both
 * return the address to use, or an empty string when it is refused, so each table row pairs an
 * input with that result. A failing row prints its input and the loop goes on to the next.
 */
#include <gtest/gtest.h>

#include "ServiceAddress.h"
#include "Settings.h"

// Accepted text is kept as written apart from the trailing slash: HTTPS in capitals stays in
// capitals. Loopback hosts must match as a whole, so 127.0.0.1.example.com does not pass for
// 127.0.0.1. User names, queries, fragments, blanks and backslashes are refused, as are an empty
// host and a port that is empty, 0 or 99999.
TEST (UpdateServiceAddress, SettingAcceptsHttpsOrLoopbackHttpAndDropsTrailingSlashes)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://updates.example.com/api", "https://updates.example.com/api" },
        { "https://updates.example.com:8443/api/", "https://updates.example.com:8443/api" },
        { "HTTPS://updates.example.com/api", "HTTPS://updates.example.com/api" },
        { "http://127.0.0.1:8000/api", "http://127.0.0.1:8000/api" },
        { "http://localhost:8000/api", "http://localhost:8000/api" },
        { "http://[::1]:8000/api", "http://[::1]:8000/api" },
        { "http://updates.example.com/api", "" },      // plain http off this machine
        { "http://127.0.0.1.example.com/api", "" },
        { "ftp://updates.example.com/api", "" },
        { "file:///etc/passwd", "" },
        { "https://user@updates.example.com/api", "" },
        { "https://127.0.0.1@evil.example/api", "" },
        { "https://updates.example.com/api?x=1", "" },
        { "https://updates.example.com/api#x", "" },
        { "https://updates.example.com/a pi", "" },
        { "https://updates.example.com\\api", "" },
        { "https://:443/api", "" },
        { "https://updates.example.com:0/api", "" },
        { "https://updates.example.com:99999/api", "" },
        { "https://updates.example.com:/api", "" },
        { "updates.example.com/api", "" },
        { "", "" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (vant::settings::parseUpdateServiceUrl (text), juce::String (expected)) << text;
}

// A Location is resolved against the address that answered it, as a browser resolves a link, and only
// then judged by the same rule as the setting.
TEST (UpdateServiceAddress, RedirectIsResolvedAgainstTheRequestAndNeverLeavesHttps)
{
    // from is the address that answered, location the text it sent, and target the address to
    // request next, empty for none.
    struct Case { const char* from; const char* location; const char* target; };
    // Against /a/b/c, ../d/./e first loses the last step, giving /a/b/; then .. leaves /a/, d is
    // added, . changes nothing and e ends it: /a/d/e. Surplus .. steps stay at the root. From an
    // https request even loopback http is refused, though the setting would take it, while
    // loopback http may move up to https. Unlike the setting, a target keeps its trailing slash,
    // as sub/ shows.
    const Case cases[] = {
        { "https://a.example/api/v", "https://b.example/v.json", "https://b.example/v.json" },
        { "https://a.example:8443/api/v", "/other", "https://a.example:8443/other" },
        { "https://a.example/api/v", "http://a.example/v.json", "" },
        { "https://a.example/api/v", "http://127.0.0.1:80/v.json", "" },
        { "https://a.example/api/v", "javascript:alert(1)", "" },
        { "https://a.example/api/v", "file:///etc/passwd", "" },
        { "https://a.example/api/v", "", "" },

        // Protocol-relative: the request's scheme, another host.
        { "https://a.example/api/v", "//b.example/v.json", "https://b.example/v.json" },
        { "http://127.0.0.1:9000/api/v", "//127.0.0.1:9001/v", "http://127.0.0.1:9001/v" },
        { "http://127.0.0.1:9000/api/v", "//192.0.2.1/v", "" },
        { "https://a.example/api/v", "//user@b.example/v", "" },
        { "https://a.example/api/v", "///v", "" },

        // Relative paths replace the last step of the request's path; the query goes with it.
        { "https://a.example/api/version.php?product=Vantaro", "x.php", "https://a.example/api/x.php" },
        { "https://a.example/api/version.php?product=Vantaro", "../v.php", "https://a.example/v.php" },
        { "https://a.example/api/version.php?product=Vantaro", "./x.php?a=1", "https://a.example/api/x.php?a=1" },
        { "https://a.example/api/version.php", "../../../v.php", "https://a.example/v.php" },
        { "https://a.example/api/v", "sub/", "https://a.example/api/sub/" },
        { "https://a.example/api/v", "..", "https://a.example/" },
        { "https://a.example:8443/a/b/c", "../d/./e", "https://a.example:8443/a/d/e" },
        { "https://a.example", "v.json", "https://a.example/v.json" },
        { "https://a.example/api/version.php?product=Vantaro", "?product=Other", "https://a.example/api/version.php?product=Other" },
        { "https://a.example/api/v", "/x/../y", "https://a.example/y" },
        { "http://127.0.0.1:9000/api/v", "/moved", "http://127.0.0.1:9000/moved" },
        { "http://127.0.0.1:9000/api/v", "moved", "http://127.0.0.1:9000/api/moved" },
        { "http://127.0.0.1:9000/api/v", "https://b.example/v", "https://b.example/v" },
        { "http://127.0.0.1:9000/api/v", "http://192.0.2.1/v", "" },
        { "https://a.example/api/v", "v json", "" },
        { "https://a.example/api/v", "..\\v", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vant::redirectTarget (c.from, c.location), juce::String (c.target)) << c.from << " -> " << c.location;
}

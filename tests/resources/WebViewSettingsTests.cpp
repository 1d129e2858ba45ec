// The web view's settings accept only safe values; anything else counts as unset.
#include "Settings.h"

#include <gtest/gtest.h>

TEST (LocalResourceOrigin, OnlyAnExactLoopbackHttpOriginWithAPortIsAccepted)
{
    for (const char* accepted : { "http://127.0.0.1:8000", "http://localhost:5173", "http://[::1]:8080",
                                  "http://127.0.0.1:1", "http://127.0.0.1:65535" })
    {
        const auto origin = vant::settings::parseLocalResourceOrigin (accepted);
        ASSERT_TRUE (origin.has_value()) << accepted;
        EXPECT_EQ (*origin, juce::String (accepted));
    }

    for (const char* rejected : {
             "", "*", "null", "http://127.0.0.1", "http://127.0.0.1:", "http://localhost", "http://[::1]",
             "https://127.0.0.1:8000", "HTTP://127.0.0.1:8000", "ws://127.0.0.1:8000", "file:///tmp",
             "http://127.0.0.1:8000/", "http://127.0.0.1:8000/page", "http://127.0.0.1:8000?x=1", "http://127.0.0.1:8000#a",
             " http://127.0.0.1:8000", "http://127.0.0.1:8000 ", "http://127.0.0.1:0", "http://127.0.0.1:65536",
             "http://127.0.0.1:08000", "http://127.0.0.1:80a0", "http://127.0.0.1:-80", "http://127.0.0.1:99999999999",
             "http://example.com:8000", "http://127.0.0.1.example.com:80", "http://localhost.example.com:80",
             "http://user@127.0.0.1:8000", "http://127.0.0.1:8000@example.com:80", "http://127.0.0.2:8000",
             "http://0.0.0.0:8000", "http://::1:8080", "http://[::1]:8080/", "http://LOCALHOST:8000",
             "http://127.0.0.1:8000,http://example.com:80", "http://127.0.0.1:8000\nhttp://example.com:80" })
    {
        EXPECT_FALSE (vant::settings::parseLocalResourceOrigin (rejected).has_value()) << "'" << rejected << "'";
    }
}

TEST (WebUiDevFolder, OnlyAnAbsolutePathSetsTheFolder)
{
    EXPECT_EQ (vant::settings::parseWebUiDevFolder ("/home/dev/WebUI"), juce::File ("/home/dev/WebUI"));

    for (const char* unset : { "", "WebUI", "./WebUI", "../WebUI", "~/WebUI" })
        EXPECT_EQ (vant::settings::parseWebUiDevFolder (unset), juce::File()) << "'" << unset << "'";
}

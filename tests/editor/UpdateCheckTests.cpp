#include "NativeCaller.h"
#include "StallingServers.h"
#include "UpdateServer.h"

#include "UpdateCheck.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    // The steady clock never jumps when the system time is set, so the time limits below can rely
    // on it.
    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    // Polls the running flag every 5 ms and gives up with false after the given seconds, so a
    // check that hangs fails its test instead of blocking the whole run.
    bool waitUntilIdle (VantaroAudioProcessor& processor, double seconds = 30.0)
    {
        const auto start = Clock::now();
        while (processor.updateCheckRunning.load())
        {
            if (secondsSince (start) > seconds)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    // GoogleTest builds a new fixture for each test, so a processor starts without the result of
    // an earlier test. Only the server carries over, which is why its counts are cleared first and
    // its answer is put back to 404 at the end.
    class UpdateCheck : public ::testing::Test
    {
    protected:
        void SetUp() override { updateServer().resetCounts(); }
        void TearDown() override { updateServer().answerAlways (HttpAnswer::status404()); }

        // One check through the processor, as opening the editor starts it; returns the view state's update.
        juce::String checkWith (HttpAnswer answer)
        {
            updateServer().answerAlways (answer);
            processor.startUpdateCheck();
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function returning a String.
            EXPECT_TRUE (waitUntilIdle (processor));
            return native.call ("getViewState").value["update"].toString();
        }

        // Must stay ahead of native, which is constructed from it; members are destroyed in
        // reverse order, so native goes first.
        VantaroAudioProcessor processor;
        NativeCaller native { processor };
    };

    struct VersionCase
    {
        const char* answer;
        bool newer;
    };
}

TEST_F (UpdateCheck, AnsweredVersionIsKeptOnlyWhenNewerThanTheBuild)
{
    const VersionCase cases[] = {
        { "0.1.30", true },
        { "0.2", true },
        { "1", true },
        { "0.1.29.1", true },
        { "0.1.30-rc1", true },
        { "v0.1.30", true },
        { "0.01.30", true },
        { " 0.1.30 ", true },
        { "0.1.29", false },
        { "0.1.29-beta", false },
        { "0.1", false },
        { "0.1.x", false },
        { "0.1.28", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        const auto update = checkWith (HttpAnswer::version (c.answer));
        // The version is reported as the server wrote it, without the blanks around it: ' 0.1.30 '
        // becomes 0.1.30, but v0.1.30 keeps its v.
        EXPECT_EQ (update, c.newer ? juce::String (c.answer).trim() : juce::String()) << "answer '" << c.answer << "'";
    }

    // One request per case shows that neither an earlier result nor an earlier refusal keeps a
    // later check from asking the server.
    EXPECT_EQ (updateServer().requestCount(), (int) std::size (cases));
    EXPECT_EQ (updateServer().requestedPaths()[0], "/api/version.php?product=Vantaro");
}

TEST_F (UpdateCheck, NumberVersionIsReadAsItsText)
{
    EXPECT_EQ (checkWith (HttpAnswer::json (R"({"version": 1, "notes": "x"})")), "1");
}

TEST_F (UpdateCheck, AnswersThatNameNoVersionCountAsNoUpdate)
{
    // The status 500 row carries a good, newer version, so only its status can rule it out. The
    // overlong version has 83 characters in 42 numeric parts. In the last row the padding alone is
    // as long as the cap, so the whole body exceeds it.
    const std::pair<const char*, HttpAnswer> cases[] = {
        { "key missing", HttpAnswer::json (R"({"latest": "0.1.30"})") },
        { "not JSON", HttpAnswer::json ("<html>0.1.30</html>") },
        { "JSON but no object", HttpAnswer::json (R"(["0.1.30"])") },
        { "status 404", HttpAnswer::status404() },
        { "status 500", { HttpAnswer::Kind::complete, 500, R"({"version": "0.1.30"})", {}, 0 } },
        { "not a dotted version", HttpAnswer::version ("0.1.30<script>alert(1)</script>") },
        { "overlong version", HttpAnswer::version ("1." + juce::String::repeatedString ("1.", 40) + "1") },
        { "deeply nested", HttpAnswer::json (juce::String::repeatedString ("[", 20000)) },
        { "answer beyond the cap",
          HttpAnswer::json (R"({"version": "0.1.30", "pad": ")" + juce::String::repeatedString ("x", vant::kMaxUpdateAnswerBytes) + "\"}") },
    };

    for (const auto& [what, answer] : cases)
    {
        // Puts a version in place first; otherwise the empty result could simply be the state
        // before any check.
        checkWith (HttpAnswer::version ("0.1.30"));
        EXPECT_EQ (checkWith (answer), "") << what;
    }
}

// Each hostile body names a newer version and nests as deep as the answer cap allows behind a quote that
// a reader may misread: read through, it would overflow the thread's stack or report the version.
TEST_F (UpdateCheck, DeepNestingIsRefusedWhateverQuotesSurroundIt)
{
    const auto nested = [] (const juce::String& prefix, const char* open, const char* inner, const char* close, const juce::String& suffix)
    {
        const auto levelBytes = (int) (std::strlen (open) + std::strlen (close));
        const auto levels = (vant::kMaxUpdateAnswerBytes - prefix.length() - (int) std::strlen (inner) - suffix.length()) / levelBytes;
        return prefix + juce::String::repeatedString (open, levels) + inner + juce::String::repeatedString (close, levels) + suffix;
    };

    const juce::String versionFirst = R"({"version": "0.1.30", "x": )";

    const std::pair<const char*, juce::String> hostile[] = {
        { "double quote in single quotes", nested (versionFirst + R"(['"', )", "[", "", "]", "]}") },
        { "escaped single quote in single quotes", nested (versionFirst + R"(['\'"', )", "[", "", "]", "]}") },
        { "single quote in double quotes", nested (versionFirst + R"(["\"'", )", "[", "", "]", "]}") },
        { "escaped backslash ends a single-quoted string", nested (versionFirst + R"(['\\', )", "[", "", "]", "]}") },
        { "objects behind a single-quoted value", nested (versionFirst + R"('"', "y": )", "{\"a\":", "0", "}", "}") },
        { "no quotes at all", nested (versionFirst, "[", "", "]", "}") },
    };

    for (const auto& [what, body] : hostile)
    {
        ASSERT_LE ((int) body.getNumBytesAsUTF8(), vant::kMaxUpdateAnswerBytes) << what;
        ASSERT_GT ((int) body.getNumBytesAsUTF8(), vant::kMaxUpdateAnswerBytes - 8) << what;
        checkWith (HttpAnswer::version ("0.1.30"));
        EXPECT_EQ (checkWith (HttpAnswer::json (body)), "") << what;
    }

    // Brackets inside strings, beside quotes of either kind, are text, not nesting.
    const auto brackets = juce::String::repeatedString ("[{", 40);
    EXPECT_EQ (checkWith (HttpAnswer::json ("{\"notes\": [\"\\\"" + brackets + "\", \"'" + brackets + "\"], \"version\": \"0.1.30\"}")),
               "0.1.30");
}

// Bodies up to the cap that a parser built for well-formed input mishandles: runs of brackets behind a
// number or a quote that the parser may misread, every way to nest, and the string and number forms that
// are not JSON. Each one gives the version it names when it is JSON nested no deeper than the limit, and
// nothing otherwise; none may take the check's thread down.
TEST_F (UpdateCheck, HostileAnswersGiveTheirVersionOrNothing)
{
    const auto fill = [] (const juce::String& prefix, const char* unit, const juce::String& suffix = {})
    {
        const auto room = vant::kMaxUpdateAnswerBytes - (int) prefix.getNumBytesAsUTF8() - (int) suffix.getNumBytesAsUTF8();
        return prefix + juce::String::repeatedString (unit, room / (int) std::strlen (unit)) + suffix;
    };
    const auto nested = [] (int levels, const char* open, const char* inner, const char* close)
    {
        return juce::String::repeatedString (open, levels) + inner + juce::String::repeatedString (close, levels);
    };
    const juce::String v = R"("version": "0.1.30")";

    struct Case { const char* what; juce::String body; const char* version; };
    const Case cases[] = {
        // Brackets behind a minus that swallows the next character.
        { "minus, double quote, brackets", "[-\"," + juce::String::repeatedString ("[", 65000), "" },
        { "minus, single quote, brackets", "[-'," + juce::String::repeatedString ("[", 65000), "" },
        { "minus, quote as a member, brackets", fill (R"({"a":-","b":)", "["), "" },
        { "minus, quote, objects", fill ("[-\",", "{\"a\":"), "" },
        { "minus before a version", "{" + v + ", \"n\": -\"x\"}", "" },
        // Every way to nest, up to the cap: open only, balanced, behind a version, as the version.
        { "arrays never closed", fill ("", "["), "" },
        { "objects never closed", fill ("", "{\"a\":"), "" },
        { "arrays and objects never closed", fill ("", "[{\"a\":"), "" },
        { "closing only", fill ("{" + v + "}", "]"), "" },
        { "balanced arrays behind a version", "{" + v + ", \"x\": " + nested (20000, "[", "", "]") + "}", "" },
        { "balanced objects behind a version", "{" + v + ", \"x\": " + nested (8000, "{\"a\":", "0", "}") + "}", "" },
        { "balanced arrays as the version", "{\"version\": " + nested (20000, "[", "\"0.1.30\"", "]") + "}", "" },
        { "arrays in a string are text", "{" + v + ", \"x\": \"" + juce::String::repeatedString ("[{", 30000) + "\"}", "0.1.30" },
        { "nesting at the limit", "{" + v + ", \"x\": " + nested (31, "[", "", "]") + "}", "0.1.30" },
        { "nesting one past the limit", "{" + v + ", \"x\": " + nested (32, "[", "", "]") + "}", "" },
        { "objects at the limit", "{" + v + ", \"x\": " + nested (31, "{\"a\":", "0", "}") + "}", "0.1.30" },
        { "objects one past the limit", "{" + v + ", \"x\": " + nested (32, "{\"a\":", "0", "}") + "}", "" },
        // Strings that are not JSON, or JSON strings with the characters a reader gets wrong.
        { "single-quoted version", "{\"version\": '0.1.30'}", "" },
        { "single-quoted member behind a version", "{" + v + ", \"x\": 'a'}", "" },
        { "escaped single quote", "{" + v + ", \"x\": \"\\'\"}", "" },
        { "unknown escape", "{" + v + ", \"x\": \"\\q\"}", "" },
        { "bell escape", "{" + v + ", \"x\": \"\\a\"}", "" },
        { "short unicode escape", "{" + v + ", \"x\": \"\\u12\"}", "" },
        { "lone high surrogate", "{" + v + ", \"x\": \"\\ud800\"}", "" },
        { "lone low surrogate", "{" + v + ", \"x\": \"\\udc00\"}", "" },
        { "surrogate pair", "{" + v + ", \"x\": \"\\ud83c\\udfb9\"}", "0.1.30" },
        { "escaped zero in the version", R"({"version": "0.1.30\u0000x"})", "" },
        { "escaped zero elsewhere", "{" + v + ", \"x\": \"\\u0000\"}", "0.1.30" },
        { "raw control character", "{" + v + ", \"x\": \"a\tb\"}", "" },
        { "string never closed", fill ("{" + v + ", \"x\": \"", "\\\""), "" },
        { "backslash at the end", "{" + v + ", \"x\": \"\\", "" },
        { "escaped name of the version", R"({"vers\u0069on": "0.1.30"})", "0.1.30" },
        { "empty member name", "{\"\": 1, " + v + "}", "0.1.30" },
        { "last of two versions counts", "{\"version\": \"0.1.31\", " + v + "}", "0.1.30" },
        // Numbers that are not JSON, and the extremes of those that are.
        { "minus then blank", "{" + v + ", \"x\": - 1}", "" },
        { "minus alone", "{" + v + ", \"x\": -}", "" },
        { "plus sign", "{" + v + ", \"x\": +1}", "" },
        { "leading zero", "{" + v + ", \"x\": 01}", "" },
        { "dot without digits after", "{" + v + ", \"x\": 1.}", "" },
        { "dot without digits before", "{" + v + ", \"x\": .5}", "" },
        { "exponent without digits", "{" + v + ", \"x\": 1e}", "" },
        { "hexadecimal", "{" + v + ", \"x\": 0x10}", "" },
        { "not a number", "{" + v + ", \"x\": NaN}", "" },
        { "infinity", "{" + v + ", \"x\": Infinity}", "" },
        { "number beyond a double's range", "{" + v + ", \"x\": 1e99999}", "" },
        { "integer beyond a double's range", "{" + v + ", \"x\": " + juce::String::repeatedString ("9", 60000) + "}", "" },
        { "integer beyond 64 bits", "{" + v + ", \"x\": " + juce::String::repeatedString ("9", 300) + "}", "0.1.30" },
        { "long fraction", "{" + v + ", \"x\": 0." + juce::String::repeatedString ("1", 60000) + "}", "0.1.30" },
        { "integer beyond 64 bits as the version", R"({"version": 99999999999999999999})", "" },
        { "fraction as the version", R"({"version": 0.2})", "0.2" },
        // Whatever follows the object, and bytes that are not text.
        { "text after the object", "{" + v + "} trailing", "" },
        { "second object", "{" + v + "}{" + v + "}", "" },
        { "byte order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + "{" + v + "}", "0.1.30" },
        { "only blanks", fill ("", " "), "" },
    };

    for (const auto& c : cases)
    {
        ASSERT_LE ((int) c.body.getNumBytesAsUTF8(), vant::kMaxUpdateAnswerBytes) << c.what;
        checkWith (HttpAnswer::version (juce::String (c.version).isEmpty() ? "0.1.31" : "0.1.32"));
        EXPECT_EQ (checkWith (HttpAnswer::json (c.body)), c.version) << c.what;
    }
}

TEST_F (UpdateCheck, FailingServerAfterASuccessEmptiesTheUpdate)
{
    EXPECT_EQ (checkWith (HttpAnswer::version ("0.1.30")), "0.1.30");
    EXPECT_EQ (checkWith ({ HttpAnswer::Kind::complete, 503, "busy", {}, 0 }), "");
}

TEST_F (UpdateCheck, SwitchedOffStartsNoCheck)
{
    processor.updateCheckEnabled = false;
    processor.startUpdateCheck();
    EXPECT_FALSE (processor.updateCheckRunning.load());
    // Gives a request started by mistake time to reach the server before the count is read.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (updateServer().requestCount(), 0);
}

TEST_F (UpdateCheck, SwitchingOffOrOnWhileRunningNeitherStopsNorDoublesTheCheck)
{
    auto slow = HttpAnswer::version ("0.1.30");
    // The delay keeps the check running while the calls below switch it off and on.
    slow.delayMs = 800;
    updateServer().answerAlways (slow);

    processor.startUpdateCheck();
    EXPECT_TRUE (processor.updateCheckRunning.load());

    auto reply = native.call ("setUpdateCheck", { false });
    EXPECT_EQ (reply.completions, 1);
    EXPECT_FALSE ((bool) reply.value);
    EXPECT_TRUE (processor.updateCheckRunning.load());

    reply = native.call ("setUpdateCheck", { true });
    EXPECT_TRUE ((bool) reply.value);
    // Neither this call nor switching on again may add a request while one is running, hence the
    // count of 1 below.
    processor.startUpdateCheck(); // a second editor opening

    ASSERT_TRUE (waitUntilIdle (processor));
    EXPECT_EQ (updateServer().requestCount(), 1);
    EXPECT_EQ (native.call ("getViewState").value["update"].toString(), "0.1.30");

    // Switched off, the finished check's result is still reported.
    native.call ("setUpdateCheck", { false });
    // Compares the whole text, so a renamed, added or reordered key fails here too.
    EXPECT_EQ (juce::JSON::toString (native.call ("getViewState").value, true),
               R"({"version": "0.1.29", "updateCheck": false, "update": "0.1.30"})");

    // Switching on when idle starts a new check.
    native.call ("setUpdateCheck", { true });
    // The wait relies on the running flag being up when setUpdateCheck returns; raised later, the
    // wait could end before the check began. The counts were not reset, so the total is 2.
    ASSERT_TRUE (waitUntilIdle (processor));
    EXPECT_EQ (updateServer().requestCount(), 2);
}

TEST_F (UpdateCheck, RedirectIsFollowedOnlyToAPermittedAddress)
{
    const auto base = updateServer().baseUrl();

    updateServer().setHandler ([base] (const juce::String& path)
    {
        if (path.startsWith ("/api/version.php"))
            return HttpAnswer::redirect ("/moved/version.json");
        if (path == "/moved/version.json")
            return HttpAnswer::version ("0.2.0");
        return HttpAnswer::status404();
    });
    EXPECT_EQ (vant::fetchLatestVersion (base, 5000), "0.2.0");

    // Relative and protocol-relative locations are resolved against the address that answered.
    const auto authority = "127.0.0.1:" + juce::String (updateServer().getPort());
    // The request goes to /api/version.php, so x.php lands in /api/ and ../v.php at the root.
    // Paths other than the expected one get a 404, so a wrongly resolved location yields no
    // version.
    const std::pair<juce::String, const char*> relative[] = {
        { "x.php", "/api/x.php" },
        { "../v.php", "/v.php" },
        { "//" + authority + "/elsewhere/v.json", "/elsewhere/v.json" },
    };

    for (const auto& [location, resolved] : relative)
    {
        updateServer().resetCounts();
        // Location and expected path are copied into the handler, which stays with the server
        // after this turn of the loop.
        updateServer().setHandler ([location = location, resolved = juce::String (resolved)] (const juce::String& path)
        {
            if (path.startsWith ("/api/version.php"))
                return HttpAnswer::redirect (location);
            return path == resolved ? HttpAnswer::version ("0.2.0") : HttpAnswer::status404();
        });
        EXPECT_EQ (vant::fetchLatestVersion (base, 5000), "0.2.0") << location;
        EXPECT_EQ (updateServer().requestedPaths().joinIntoString (" "), "/api/version.php?product=Vantaro " + juce::String (resolved)) << location;
    }

    // Plain http away from this machine is never requested; documentation address space, never routed.
    for (const char* away : { "http://192.0.2.1/api/version.php?product=Vantaro", "//192.0.2.1/api/version.php?product=Vantaro" })
    {
        updateServer().resetCounts();
        updateServer().answerAlways (HttpAnswer::redirect (away));
        EXPECT_EQ (vant::fetchLatestVersion (base, 5000), "") << away;
        EXPECT_EQ (updateServer().requestCount(), 1) << away;
    }

    // A redirect loop ends after the allowed number of hops.
    updateServer().resetCounts();
    updateServer().answerAlways (HttpAnswer::redirect ("/api/version.php?product=Vantaro"));
    EXPECT_EQ (vant::fetchLatestVersion (base, 5000), "");
    // The first request is not a redirect, hence the extra one: a limit of 3 would give 4
    // requests.
    EXPECT_EQ (updateServer().requestCount(), vant::kMaxUpdateRedirects + 1);
}

TEST_F (UpdateCheck, EndlessSlowAnswerEndsAtTheDeadline)
{
    updateServer().answerAlways ({ HttpAnswer::Kind::endlessSlow, 200, {}, {}, 0 });

    const auto start = Clock::now();
    EXPECT_EQ (vant::fetchLatestVersion (updateServer().baseUrl(), 1500), "");
    const auto elapsed = secondsSince (start);

    // The lower bound shows that the transfer ran up to its 1.5 s limit instead of failing at
    // once; 0.1 s is left for timing differences.
    EXPECT_GE (elapsed, 1.4);
    EXPECT_LT (elapsed, 1.5 + 3.0); // cancelling takes at most one poll of the transfer
}

TEST_F (UpdateCheck, ServerThatNeverAnswersEndsAtTheDeadline)
{
    updateServer().answerAlways ({ HttpAnswer::Kind::silent, 200, {}, {}, 0 });
    const UnansweredPort unanswered;
    ASSERT_GT (unanswered.getPort(), 0);

    for (const auto& base : { updateServer().baseUrl(), "http://127.0.0.1:" + juce::String (unanswered.getPort()) + "/api" })
    {
        const auto start = Clock::now();
        EXPECT_EQ (vant::fetchLatestVersion (base, 1500), "") << base;
        EXPECT_LT (secondsSince (start), 1.5 + 3.0) << base;
    }
}

// A host freezes while it removes the plug-in: the destructor cancels the check's request instead of
// waiting out the time-out, whatever stage the request has reached.
TEST (UpdateCheckLifetime, DestroyingTheProcessorEndsItsRunningCheckWithinASecond)
{
    const UnansweredPort unanswered;
    ASSERT_GT (unanswered.getPort(), 0);

    // The processor takes its address from the setting, so the unanswered port is reached by a
    // redirect from the local server.
    const std::pair<const char*, HttpAnswer> servers[] = {
        { "handshake never answered", HttpAnswer::redirect (unanswered.url()) },
        { "request never answered", { HttpAnswer::Kind::silent, 200, {}, {}, 0 } },
        { "answer without end", { HttpAnswer::Kind::endlessSlow, 200, {}, {}, 0 } },
    };

    for (const auto& [what, answer] : servers)
    {
        updateServer().answerAlways (answer);

        // Held by pointer so that reset() runs the destructor at a point that can be timed.
        auto processor = std::make_unique<VantaroAudioProcessor>();
        processor->startUpdateCheck();
        ASSERT_TRUE (processor->updateCheckRunning.load()) << what;
        std::this_thread::sleep_for (std::chrono::milliseconds (500)); // the request is under way

        const auto start = Clock::now();
        processor.reset();
        EXPECT_LT (secondsSince (start), 1.0) << what;
    }

    // The checks let go of their connections too, rather than holding them until the time-out.
    const auto start = Clock::now();
    // The server may notice a closed connection a little after the processor is gone, so the count
    // is polled for up to 5 s.
    while (updateServer().openConnections() > 0 && secondsSince (start) < 5.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (updateServer().openConnections(), 0);

    updateServer().answerAlways (HttpAnswer::status404());
}

// Closing the program or unloading the module ends JUCE's shutdown, where every check thread is joined. A
// released check must let go of its connection at once in every state it can be in, at any moment after it
// starts, or the join holds the close for as long as the network does (up to the 15 s time-out).
TEST (UpdateCheckLifetime, ShutdownJoinsChecksAtOnceWhateverTheServerDoes)
{
    const StallingServers servers (updateServer());
    ASSERT_TRUE (servers.ready());

    // The moments of the close: before the connection begins, as soon as it stalls, and well into the stall
    // (past the short timers of the connection's first steps, the time-out being the only one left).
    const std::pair<const char*, int> moments[] = { { "at once", -1 }, { "once stalled", 0 }, { "1.5 s into the stall", 1500 } };

    for (const auto& server : servers.all())
    {
        for (const auto& [moment, stalledMs] : moments)
        {
            const auto what = juce::String (server.what) + ", " + moment;
            updateServer().resetCounts();
            updateServer().answerAlways (server.answer);

            auto processor = std::make_unique<VantaroAudioProcessor>();
            processor->startUpdateCheck();

            if (stalledMs >= 0)
            {
                const auto start = Clock::now();
                while (! server.holding() && secondsSince (start) < 20.0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                ASSERT_TRUE (server.holding()) << what;
                std::this_thread::sleep_for (std::chrono::milliseconds (stalledMs));
            }

            const auto start = Clock::now();
            processor.reset();
            const auto destroyed = secondsSince (start);
            juce::DeletedAtShutdown::deleteAll(); // what JUCE's shutdown runs at exit and at the module's unload
            const auto joined = secondsSince (start);

            std::cout << what << ": destroyed in " << destroyed << " s, threads joined in " << joined << " s\n";
            EXPECT_LT (destroyed, 1.0) << what;
            EXPECT_LT (joined, 3.0) << what;
        }
    }

    updateServer().answerAlways (HttpAnswer::status404());
}

TEST (UpdateCheckLifetime, ProcessorsComeAndGoWhileChecksRun)
{
    updateServer().answerAlways (HttpAnswer::version ("0.1.30"));

    // Each processor is destroyed right after starting its check, at whatever point that has
    // reached. The one after the loop shows that a check still completes and reports its version
    // afterwards.
    for (int i = 0; i < 20; ++i)
    {
        VantaroAudioProcessor processor;
        processor.startUpdateCheck();
    }

    VantaroAudioProcessor last;
    last.startUpdateCheck();
    ASSERT_TRUE (waitUntilIdle (last));
    EXPECT_EQ (last.getAvailableUpdate(), "0.1.30");
    updateServer().answerAlways (HttpAnswer::status404());
}

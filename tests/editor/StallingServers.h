#pragma once

// The ways an update server can hold a check on the network, each with the sign that a check is held by
// it. The service itself (the test run's LocalHttpServer) is told which answer to give; two of the ways
// send the check on to a server of their own.

#include "LocalHttpServer.h"

#include <functional>
#include <vector>

class StallingServers
{
public:
    struct Stall
    {
        const char* what;
        HttpAnswer answer;             // the service's answer to the check's request
        std::function<bool()> holding; // true once the check is held, or for the last two, answered
    };

    explicit StallingServers (LocalHttpServer& service)
    {
        silentTls.answerAlways ({ HttpAnswer::Kind::silent, 200, {}, {}, 0 });
        const auto requested = [&service] { return service.requestCount() > 0; };

        stalls = {
            { "connection never accepted", HttpAnswer::redirect (unanswered.url()),
              [this] { return unanswered.hasWaitingClient(); } },
            // Takes the connection and never speaks, so the TLS handshake never ends.
            { "TLS accepted and never spoken",
              HttpAnswer::redirect ("https://127.0.0.1:" + juce::String (silentTls.getPort()) + "/api/version.php"),
              [this] { return silentTls.bytesReceived() > 0; } },
            { "request read and never answered", { HttpAnswer::Kind::silent, 200, {}, {}, 0 }, requested },
            { "answer dripping without end", { HttpAnswer::Kind::endlessSlow, 200, {}, {}, 0 }, requested },
            { "answered normally", HttpAnswer::version ("0.1.30"), requested },
        };
    }

    StallingServers (const StallingServers&) = delete;
    StallingServers& operator= (const StallingServers&) = delete;

    bool ready() const { return unanswered.getPort() > 0 && silentTls.getPort() > 0; }
    const std::vector<Stall>& all() const noexcept { return stalls; }

private:
    UnansweredPort unanswered;
    LocalHttpServer silentTls;
    std::vector<Stall> stalls;
};

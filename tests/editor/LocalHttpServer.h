#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the update-check tests: each request is answered by the
// handler the test installs, and counted. Beside it, a port whose connections are never taken.

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct HttpAnswer
{
    enum class Kind
    {
        complete,    // status, headers and body, then close
        endlessSlow, // status 200, then a little whitespace every 100 ms until the client leaves
        silent       // reads the request and never answers
    };

    Kind kind = Kind::complete;
    int status = 200;
    juce::String body;
    juce::String extraHeaders; // each line ending in "\r\n"
    int delayMs = 0;           // before a complete answer is sent

    static HttpAnswer json (const juce::String& text) { return { Kind::complete, 200, text, "Content-Type: application/json\r\n", 0 }; }
    // JSON::toString adds the quotes and escapes the text, so 1.2.3 gives the body {"version":
    // "1.2.3"}.
    static HttpAnswer version (const juce::String& v) { return json ("{\"version\": " + juce::JSON::toString (v) + "}"); }
    static HttpAnswer status404() { return { Kind::complete, 404, "not here", {}, 0 }; }
    static HttpAnswer redirect (const juce::String& location) { return { Kind::complete, 302, {}, "Location: " + location + "\r\n", 0 }; }
};

class LocalHttpServer
{
public:
    using Handler = std::function<HttpAnswer (const juce::String& pathAndQuery)>;

    LocalHttpServer()
    {
        // A client that hangs up in the middle of an answer must end that answer, not the test program.
        ::signal (SIGPIPE, SIG_IGN);

        if (! listener.createListener (0, "127.0.0.1"))
            return;

        port = listener.getBoundPort();
        acceptor = std::thread ([this] { acceptLoop(); });
    }

    ~LocalHttpServer()
    {
        // Set before the listener closes, so that the accept loop does not go round again however
        // its wait ends.
        stopping = true;
        listener.close();
        if (acceptor.joinable())
            acceptor.join();

        // The acceptor has ended, so no more threads are added. They are joined outside the lock
        // because a connection thread takes it to record its request; joining with it held could
        // deadlock.
        std::vector<std::thread> toJoin;
        {
            const std::lock_guard<std::mutex> guard (lock);
            toJoin.swap (clients);
        }
        for (auto& t : toJoin)
            t.join();
    }

    int getPort() const noexcept { return port; }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (port) + "/api"; }

    // The handler later runs with this same non-recursive lock held, so it must not call
    // setHandler, answerAlways, requestedPaths or resetCounts on its server.
    void setHandler (Handler newHandler)
    {
        const std::lock_guard<std::mutex> guard (lock);
        handler = std::move (newHandler);
    }

    void answerAlways (HttpAnswer answer)
    {
        setHandler ([answer] (const juce::String&) { return answer; });
    }

    int requestCount() const noexcept { return requests.load(); }

    // Bytes read from all clients so far, requests or not (a TLS client's greeting counts too).
    int bytesReceived() const noexcept { return received.load(); }

    // Connections whose client has not hung up yet (nor the server finished its answer).
    int openConnections() const noexcept { return connections.load(); }

    juce::StringArray requestedPaths() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return paths;
    }

    // Path list and request count go back together under the lock. Open connections are left
    // alone, since their threads will still count themselves out.
    void resetCounts()
    {
        const std::lock_guard<std::mutex> guard (lock);
        requests = 0;
        paths.clear();
    }

private:
    void acceptLoop()
    {
        while (! stopping)
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                break;

            const std::lock_guard<std::mutex> guard (lock);
            // Counted before the thread exists, so its decrement can never come first. Finished
            // threads stay in the list until the destructor joins them.
            ++connections;
            clients.emplace_back ([this, socket = std::shared_ptr<juce::StreamingSocket> (std::move (client))]
                                  {
                                      serve (*socket);
                                      socket->close();
                                      // Lowered after the close, so a count of 0 means the
                                      // server's ends are closed too.
                                      --connections;
                                  });
        }
    }

    static bool sendText (juce::StreamingSocket& socket, const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        // sizeInBytes() includes the terminating null, which must not go out: "abc" measures 4 and
        // sends 3. An empty text counts as sent; a false result tells the caller that the write
        // failed.
        const auto size = (int) utf8.sizeInBytes() - 1;
        return size == 0 || socket.write (utf8.getAddress(), size) == size;
    }

    // Sleeps in steps of 10 ms so that the destructor is not held up by a long delay. The time
    // rounds up to whole steps: 25 ms takes three.
    void pause (int ms)
    {
        for (int waited = 0; waited < ms && ! stopping; waited += 10)
            juce::Thread::sleep (10);
    }

    void serve (juce::StreamingSocket& socket)
    {
        juce::String request;
        char buffer[1024];

        while (! request.contains ("\r\n\r\n") && ! stopping)
        {
            if (socket.waitUntilReady (true, 100) != 1)
                continue;
            const auto n = socket.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;
            received += n;
            request += juce::String (buffer, (size_t) n);
        }

        const auto pathAndQuery = request.upToFirstOccurrenceOf ("\r\n", false, false)
                                         .fromFirstOccurrenceOf (" ", false, false)
                                         .upToLastOccurrenceOf (" ", false, false);
        HttpAnswer answer = HttpAnswer::status404();
        {
            const std::lock_guard<std::mutex> guard (lock);
            ++requests;
            paths.add (pathAndQuery);
            if (handler)
                answer = handler (pathAndQuery);
        }

        switch (answer.kind)
        {
            case HttpAnswer::Kind::complete:
                pause (answer.delayMs);
                sendText (socket, "HTTP/1.1 " + juce::String (answer.status) + " Answer\r\n" + answer.extraHeaders
                                      + "Content-Length: " + juce::String ((int) answer.body.getNumBytesAsUTF8())
                                      + "\r\nConnection: close\r\n\r\n" + answer.body);
                break;

            case HttpAnswer::Kind::endlessSlow:
                if (! sendText (socket, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"version\": \"9.9.9\""))
                    return;
                // Fast enough that the transfer never counts as stalled, slow enough to outlast any deadline.
                while (! stopping && sendText (socket, juce::String::repeatedString (" ", 250)))
                    pause (100);
                break;

            case HttpAnswer::Kind::silent:
                while (! stopping && socket.isConnected())
                {
                    if (socket.waitUntilReady (true, 100) == 1 && socket.read (buffer, (int) sizeof (buffer), false) <= 0)
                        break;
                }
                break;
        }
    }

    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::thread acceptor;

    mutable std::mutex lock;
    std::vector<std::thread> clients;
    Handler handler;
    std::atomic<int> requests { 0 };
    std::atomic<int> connections { 0 };
    std::atomic<int> received { 0 };
    juce::StringArray paths;
};

// A port on 127.0.0.1 whose queue of waiting connections is full: the handshake of a new connection is
// never answered, as on a network that drops packets.
class UnansweredPort
{
public:
    UnansweredPort()
    {
        listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        filler = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

        // The port is left at 0 for the system to choose; getsockname then writes the chosen one
        // back into the address that the filler connects to.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t size = sizeof (address);

        // A backlog of 0 holds one connection that nobody accepts: the filler.
        if (listener < 0 || filler < 0
            || ::bind (listener, reinterpret_cast<sockaddr*> (&address), size) != 0
            || ::listen (listener, 0) != 0
            || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &size) != 0
            || ::connect (filler, reinterpret_cast<sockaddr*> (&address), size) != 0)
            return;

        // Stays 0 unless every step succeeded, so a nonzero port means the queue is occupied.
        port = ntohs (address.sin_port);
    }

    ~UnansweredPort()
    {
        if (filler >= 0) ::close (filler);
        if (listener >= 0) ::close (listener);
    }

    // A copy would close the same descriptors a second time.
    UnansweredPort (const UnansweredPort&) = delete;
    UnansweredPort& operator= (const UnansweredPort&) = delete;

    int getPort() const noexcept { return port; }

    // A client of this machine is waiting for its handshake to be answered here (as the kernel's table of
    // TCP sockets shows it: state SYN_SENT towards this port).
    bool hasWaitingClient() const
    {
        const auto table = juce::File ("/proc/net/tcp").loadFileAsString() + juce::File ("/proc/net/tcp6").loadFileAsString();
        const auto portSuffix = ":" + juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);

        for (const auto& line : juce::StringArray::fromLines (table))
        {
            juce::StringArray fields;
            fields.addTokens (line.trim(), " ", "");
            fields.removeEmptyStrings();
            if (fields.size() > 3 && fields[2].endsWith (portSuffix) && fields[3] == "02")
                return true;
        }
        return false;
    }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (port) + "/api/version.php"; }

private:
    int listener = -1, filler = -1, port = 0;
};

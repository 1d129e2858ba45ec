#include "UpdateFetch.h"

#include "ServiceAddress.h"
#include "UpdateAnswer.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <optional>
#include <string>

namespace vant
{
namespace
{
    constexpr const char* kProductIdentifier = "Vantaro";
    constexpr int kLongestWaitMs = 1000; // between looks at the transfer; a stop wakes the wait at once

    bool isRedirectStatus (long status) noexcept
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // A name lookup that is stopped is left to end on curl's resolver thread, which then runs curl's code.
    // The module may be unloaded by then, and curl with it unless the host uses curl too: curl stays loaded.
    void keepCurlLoaded()
    {
        static const bool kept = []
        {
            Dl_info info {};
            if (dladdr (reinterpret_cast<void*> (&curl_multi_init), &info) == 0 || info.dli_fname == nullptr)
                return false;
            return dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
        }();
        juce::ignoreUnused (kept);
    }

    struct Reply
    {
        long status = 0;
        juce::String location;
        std::string body;
        bool tooLong = false;
    };

    size_t receiveBody (char* data, size_t size, size_t count, void* user)
    {
        auto& reply = *static_cast<Reply*> (user);
        const auto bytes = size * count;

        if (reply.body.size() + bytes > (size_t) kMaxUpdateAnswerBytes)
        {
            reply.tooLong = true;
            return 0; // ends the transfer
        }

        reply.body.append (data, bytes);
        return bytes;
    }

    // Keeps the Location of the last response (a status line starts a new one); repeated, the values are
    // joined with commas, as HTTP joins repeated fields.
    size_t receiveHeader (char* data, size_t size, size_t count, void* user)
    {
        auto& reply = *static_cast<Reply*> (user);
        const auto bytes = size * count;
        const auto line = juce::String::fromUTF8 (data, (int) bytes);

        if (line.startsWith ("HTTP/"))
            reply.location = {};
        else if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("Location"))
        {
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
            reply.location = reply.location.isEmpty() ? value : reply.location + "," + value;
        }

        return bytes;
    }
}

void FetchStop::stop()
{
    const std::lock_guard<std::mutex> guard (lock);
    stopped = true;
    if (waiting != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (waiting));
}

bool FetchStop::isStopped() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return stopped;
}

// One fetch's curl handles. Every wait on the network is a curl_multi_poll that FetchStop can wake, and
// ending a transfer in any state closes its connection without waiting for the other side.
class FetchTransfer
{
public:
    explicit FetchTransfer (FetchStop& fetchStop) : stop (fetchStop), multi (curl_multi_init())
    {
        keepCurlLoaded();
        const std::lock_guard<std::mutex> guard (stop.lock);
        stop.waiting = multi;
    }

    ~FetchTransfer()
    {
        {
            const std::lock_guard<std::mutex> guard (stop.lock);
            stop.waiting = nullptr;
        }
        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }

    FetchTransfer (const FetchTransfer&) = delete;
    FetchTransfer& operator= (const FetchTransfer&) = delete;

    // One GET of the address, following no redirect, within the time left; no value on any failure.
    std::optional<Reply> get (const juce::String& address, int remainingMs)
    {
        if (multi == nullptr || stop.isStopped())
            return std::nullopt;

        const std::unique_ptr<CURL, void (*) (CURL*)> easy (curl_easy_init(), curl_easy_cleanup);
        if (easy == nullptr)
            return std::nullopt;

        Reply reply;
        const auto* version = curl_version_info (CURLVERSION_NOW);
        const auto userAgent = juce::String ("curl/") + (version != nullptr ? version->version : "");
        const auto url = address.toStdString();

        // TLS verification is curl's default and stays on; only http and https are spoken.
        const bool configured =
               curl_easy_setopt (easy.get(), CURLOPT_URL, url.c_str()) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_NOSIGNAL, 1L) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_CONNECTTIMEOUT_MS, (long) remainingMs) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_TIMEOUT_MS, (long) remainingMs) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_WRITEFUNCTION, receiveBody) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_WRITEDATA, &reply) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_HEADERFUNCTION, receiveHeader) == CURLE_OK
            && curl_easy_setopt (easy.get(), CURLOPT_HEADERDATA, &reply) == CURLE_OK
            // A stopped name lookup is left to its resolver thread instead of being waited for.
            && curl_easy_setopt (easy.get(), CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;

        if (! configured || curl_multi_add_handle (multi, easy.get()) != CURLM_OK)
            return std::nullopt;

        const auto result = run();
        curl_multi_remove_handle (multi, easy.get());

        if (result != CURLE_OK || reply.tooLong)
            return std::nullopt;

        curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &reply.status);
        return reply;
    }

private:
    // Drives the transfer to its end: curl's own result, or an error once stopped.
    CURLcode run()
    {
        for (;;)
        {
            int running = 0;
            if (curl_multi_perform (multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;

            if (running == 0)
            {
                int left = 0;
                while (auto* message = curl_multi_info_read (multi, &left))
                    if (message->msg == CURLMSG_DONE)
                        return message->data.result;
                return CURLE_FAILED_INIT;
            }

            if (stop.isStopped()
                || curl_multi_poll (multi, nullptr, 0, kLongestWaitMs, nullptr) != CURLM_OK)
                return CURLE_ABORTED_BY_CALLBACK;
        }
    }

    FetchStop& stop;
    CURLM* const multi;
};

namespace
{
    juce::String fetchFrom (const juce::String& serviceUrl, int timeoutMs, FetchStop& stop)
    {
        if (serviceUrl.isEmpty() || timeoutMs <= 0)
            return {};

        const auto escapedProduct = juce::URL::addEscapeChars (kProductIdentifier, false, false);
        auto address = serviceUrl + "/version.php?product=" + escapedProduct;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        FetchTransfer transfer (stop);

        // Redirects are followed here, one by one, so that none leaves HTTPS.
        for (int hop = 0; hop <= kMaxUpdateRedirects; ++hop)
        {
            const auto target = parseServiceAddress (address);
            if (! target || ! isPermittedServiceAddress (*target))
                return {};

            const auto remainingMs = (int) ((double) timeoutMs - (juce::Time::getMillisecondCounterHiRes() - start));
            if (remainingMs <= 0)
                return {};

            const auto reply = transfer.get (address, remainingMs);
            if (! reply)
                return {};

            if (isRedirectStatus (reply->status))
            {
                address = redirectTarget (address, reply->location);
                if (address.isEmpty())
                    return {};
                continue;
            }

            if (reply->status != 200)
                return {};

            return versionFromAnswer (reply->body.data(), reply->body.size());
        }

        return {};
    }
}

juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs)
{
    FetchStop never;
    return fetchLatestVersion (serviceUrl, timeoutMs, never);
}

juce::String fetchLatestVersion (const juce::String& serviceUrl, int timeoutMs, FetchStop& stop)
{
    try
    {
        return fetchFrom (serviceUrl, timeoutMs, stop);
    }
    catch (const std::exception&)
    {
        return {}; // out of memory
    }
}
}

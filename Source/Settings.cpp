#include "Settings.h"

#include "ServiceAddress.h"

namespace vant::settings
{
    namespace
    {
        juce::String environmentText (const char* name)
        {
            return juce::SystemStats::getEnvironmentVariable (name, {});
        }

        bool isPortNumber (const juce::String& text)
        {
            // Digits only, no leading zero, 1..65535: the form an origin is written in.
            if (text.isEmpty() || text.length() > 5 || ! text.containsOnly ("0123456789") || text[0] == '0')
                return false;

            return text.getIntValue() <= 65535;
        }
    }

    juce::File parseWebUiDevFolder (const juce::String& text)
    {
        // Only an absolute path: a relative one would depend on the host's working directory, and
        // "~" is left to the shell that sets the variable.
       #if JUCE_WINDOWS
        const bool absolute = juce::File::isAbsolutePath (text);
       #else
        const bool absolute = text.startsWithChar ('/');
       #endif

        if (! absolute)
            return {};

        return juce::File (text);
    }

    std::optional<juce::String> parseLocalResourceOrigin (const juce::String& text)
    {
        // The allowed origin widens who may read the embedded files, so only an exact loopback
        // http origin is taken: scheme, host and port, nothing before or after.
        static const juce::String scheme ("http://");

        if (! text.startsWith (scheme))
            return std::nullopt;

        const auto hostAndPort = text.substring (scheme.length());
        const auto colon = hostAndPort.lastIndexOfChar (':');

        if (colon <= 0)
            return std::nullopt;

        const auto host = hostAndPort.substring (0, colon);
        const auto port = hostAndPort.substring (colon + 1);

        if (! (host == "127.0.0.1" || host == "localhost" || host == "[::1]") || ! isPortNumber (port))
            return std::nullopt;

        return text;
    }

    juce::String parseUpdateServiceUrl (const juce::String& text)
    {
        // The product query is appended to this base, so it carries no query or fragment of its own.
        const auto address = parseServiceAddress (text);

        if (! address || ! isPermittedServiceAddress (*address) || address->pathAndQuery.containsAnyOf ("?#"))
            return {};

        auto base = text;
        while (base.endsWithChar ('/'))
            base = base.dropLastCharacters (1);
        return base;
    }

    const juce::String& updateServiceUrl()
    {
        static const juce::String url = [] {
            const auto text = environmentText ("VANTARO_UPDATE_SERVICE_URL");
            return text.isEmpty() ? juce::String ("https://updates.norrowlabs.com/api") : parseUpdateServiceUrl (text);
        }();
        return url;
    }

    const juce::File& webUiDevFolder()
    {
        static const juce::File folder = parseWebUiDevFolder (environmentText ("VANTARO_WEBUI_DEV_FOLDER"));
        return folder;
    }

    const std::optional<juce::String>& localResourceOrigin()
    {
        static const std::optional<juce::String> origin = parseLocalResourceOrigin (environmentText ("VANTARO_LOCAL_RESOURCE_ORIGIN"));
        return origin;
    }
}

#include "ResourceProvider.h"

#include "Settings.h"

#include <BinaryData.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vant
{
    namespace
    {
        using Resource = juce::WebBrowserComponent::Resource;
        namespace fs = std::filesystem;

        juce::String extensionOf (const juce::String& fileName)
        {
            const auto dot = fileName.lastIndexOfChar ('.');
            return dot < 0 ? juce::String() : fileName.substring (dot + 1);
        }

        // "/" is the page itself; otherwise everything after the first "/" (a query stays in it).
        juce::String relativePathOf (const juce::String& requestPath)
        {
            if (requestPath == "/")
                return "index.html";

            const auto slash = requestPath.indexOfChar ('/');
            return slash < 0 ? juce::String() : requestPath.substring (slash + 1);
        }

        // A relative path may reach the development folder only as plain "name/name/file" steps:
        // no absolute path, drive letter, backslash, control character, empty, "." or ".." step.
        bool isPlainRelativePath (const juce::String& relativePath)
        {
            if (relativePath.isEmpty() || relativePath.containsAnyOf ("\\:"))
                return false;

            for (auto p = relativePath.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p < 0x20 || *p == 0x7f)
                    return false;

            juce::StringArray steps;
            steps.addTokens (relativePath, "/", {});

            for (const auto& step : steps)
                if (step.isEmpty() || step == "." || step == "..")
                    return false;

            return true;
        }

        // One step of the request path with its percent-escapes decoded, once: the web view asks for
        // "/caf%C3%A9.txt" and "/my%20file.txt". A "%" without two hex digits after it stands for itself,
        // as a browser sends it ("/100%.txt"). No value for a step that would hold a "/" or a null
        // character (a step never does), or bytes that are not UTF-8.
        std::optional<juce::String> percentDecodedStep (const juce::String& step)
        {
            const std::string raw = step.toStdString();
            std::string bytes;
            bytes.reserve (raw.size());

            const auto hexValueAt = [&raw] (size_t i)
            {
                return i < raw.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) raw[i]) : -1;
            };

            for (size_t i = 0; i < raw.size(); ++i)
            {
                const auto high = raw[i] == '%' ? hexValueAt (i + 1) : -1;
                const auto low  = high >= 0 ? hexValueAt (i + 2) : -1;

                if (low < 0)
                {
                    bytes += raw[i];
                    continue;
                }

                const auto byte = (char) (high * 16 + low);

                if (byte == '/' || byte == '\0')
                    return std::nullopt;

                bytes += byte;
                i += 2;
            }

            if (! juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
                return std::nullopt;

            return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        }

        std::optional<juce::String> percentDecodedPath (const juce::String& relativePath)
        {
            juce::StringArray steps;
            steps.addTokens (relativePath, "/", {});

            for (auto& step : steps)
            {
                auto decoded = percentDecodedStep (step);
                if (! decoded)
                    return std::nullopt;
                step = *decoded;
            }

            return steps.joinIntoString ("/");
        }

        fs::path toPath (const juce::String& text)
        {
           #if JUCE_WINDOWS
            return fs::path (text.toWideCharPointer());
           #else
            return fs::path (text.toStdString());
           #endif
        }

        bool isStrictlyInside (const fs::path& folder, const fs::path& candidate)
        {
            auto f = folder.begin();
            auto c = candidate.begin();

            for (; f != folder.end(); ++f, ++c)
                if (c == candidate.end() || *f != *c)
                    return false;

            return c != candidate.end();
        }

        // Closes the descriptor it holds on every path.
        struct Descriptor
        {
            explicit Descriptor (int fileDescriptor) noexcept : fd (fileDescriptor) {}
            ~Descriptor() { if (fd >= 0) ::close (fd); }
            Descriptor (const Descriptor&) = delete;
            Descriptor& operator= (const Descriptor&) = delete;

            const int fd;
        };

        // The real path of an open file, read back from its descriptor: what was opened, not what the
        // path names by now.
        std::optional<fs::path> realPathOf (const Descriptor& file)
        {
            std::error_code error;
            auto path = fs::read_symlink ("/proc/self/fd/" + std::to_string (file.fd), error);
            return error ? std::nullopt : std::optional<fs::path> (std::move (path));
        }

        // Everything the descriptor's file holds, or no value when it is not a regular file, is larger
        // than the bound or cannot be read whole.
        std::optional<std::vector<std::byte>> readRegularFile (const Descriptor& file)
        {
            struct stat status {};
            if (::fstat (file.fd, &status) != 0 || ! S_ISREG (status.st_mode)
                || status.st_size > (off_t) maxDevFolderFileBytes)
                return std::nullopt;

            std::vector<std::byte> bytes ((size_t) status.st_size);

            for (size_t done = 0; done < bytes.size();)
            {
                const auto numRead = ::read (file.fd, bytes.data() + done, bytes.size() - done);

                if (numRead < 0 && errno == EINTR)
                    continue;
                if (numRead <= 0)
                    return std::nullopt;

                done += (size_t) numRead;
            }

            return bytes;
        }

        // The file at relativePath inside the development folder, when what opens there is a regular file
        // whose real path lies strictly inside the folder's real path (links resolved). The file is opened
        // first, then checked and read through that one descriptor, so nothing swapped in meanwhile is
        // read; and opened without blocking, so a FIFO put there cannot keep the request waiting.
        std::optional<Resource> fromDevFolder (const juce::File& folder, const juce::String& requestedRelativePath)
        {
            const auto decoded = percentDecodedPath (requestedRelativePath);
            if (! decoded || ! isPlainRelativePath (*decoded))
                return std::nullopt;

            const auto& relativePath = *decoded;

            std::error_code error;
            const auto realFolder = fs::canonical (toPath (folder.getFullPathName()), error);
            if (error)
                return std::nullopt;

            const Descriptor file (::open ((realFolder / toPath (relativePath)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            if (file.fd < 0)
                return std::nullopt;

            const auto realCandidate = realPathOf (file);
            if (! realCandidate || ! isStrictlyInside (realFolder, *realCandidate))
                return std::nullopt;

            auto bytes = readRegularFile (file);
            if (! bytes)
                return std::nullopt;

            return Resource { std::move (*bytes), mimeTypeForExtension (extensionOf (relativePath.fromLastOccurrenceOf ("/", false, false))) };
        }

        std::optional<Resource> fromEmbeddedFiles (const juce::String& relativePath)
        {
            const auto name = relativePath.fromLastOccurrenceOf ("/", false, false);
            const auto* nameUtf8 = name.toRawUTF8();

            for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            {
                if (std::strcmp (nameUtf8, BinaryData::originalFilenames[i]) != 0)
                    continue;

                int size = 0;
                const auto* bytes = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

                if (bytes == nullptr || size < 0)
                    return std::nullopt;

                const auto* first = reinterpret_cast<const std::byte*> (bytes);
                return Resource { std::vector<std::byte> (first, first + size), mimeTypeForExtension (extensionOf (name)) };
            }

            return std::nullopt;
        }
    }

    juce::String mimeTypeForExtension (const juce::String& extension)
    {
        static const std::map<juce::String, juce::String> table {
            { "html",  "text/html" },
            { "htm",   "text/html" },
            { "css",   "text/css" },
            { "js",    "text/javascript" },
            { "png",   "image/png" },
            { "jpg",   "image/jpeg" },
            { "jpeg",  "image/jpeg" },
            { "svg",   "image/svg+xml" },
            { "ttf",   "font/ttf" },
            { "woff",  "font/woff" },
            { "woff2", "font/woff2" },
            { "mp4",   "video/mp4" },
            { "json",  "application/json" },
        };

        const auto found = table.find (extension.toLowerCase());
        return found != table.end() ? found->second : juce::String ("application/octet-stream");
    }

    std::optional<Resource> getResource (const juce::String& requestPath, const juce::File& devFolder)
    {
        const auto relativePath = relativePathOf (requestPath);

        if (devFolder != juce::File())
            if (auto fromDisk = fromDevFolder (devFolder, relativePath))
                return fromDisk;

        return fromEmbeddedFiles (relativePath);
    }

    std::optional<Resource> getResource (const juce::String& requestPath)
    {
        return getResource (requestPath, settings::webUiDevFolder());
    }
}

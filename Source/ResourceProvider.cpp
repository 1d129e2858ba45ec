#include "ResourceProvider.h"

#include "Settings.h"

#include <BinaryData.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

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

        std::optional<Resource> readWholeFile (const fs::path& path, const juce::String& fileName)
        {
            juce::FileInputStream in (juce::File (juce::String::fromUTF8 (path.u8string().c_str())));
            if (! in.openedOk())
                return std::nullopt;

            const auto size = in.getTotalLength();
            if (size < 0 || size > (juce::int64) std::numeric_limits<int>::max())
                return std::nullopt;

            Resource resource;
            resource.data.resize ((size_t) size);

            if (size > 0 && in.read (resource.data.data(), (int) size) != (int) size)
                return std::nullopt;

            resource.mimeType = mimeTypeForExtension (extensionOf (fileName));
            return resource;
        }

        // The file at relativePath inside the development folder, when both real paths (links resolved)
        // put it strictly inside the folder and it is a readable regular file.
        std::optional<Resource> fromDevFolder (const juce::File& folder, const juce::String& relativePath)
        {
            if (! isPlainRelativePath (relativePath))
                return std::nullopt;

            std::error_code error;
            const auto realFolder = fs::canonical (toPath (folder.getFullPathName()), error);
            if (error || ! fs::is_directory (realFolder, error))
                return std::nullopt;

            const auto realCandidate = fs::canonical (realFolder / toPath (relativePath), error);
            if (error || ! isStrictlyInside (realFolder, realCandidate) || ! fs::is_regular_file (realCandidate, error))
                return std::nullopt;

            return readWholeFile (realCandidate, relativePath.fromLastOccurrenceOf ("/", false, false));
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

#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <optional>

namespace vant
{
    // The largest file served from the development folder, far above any of the page's own files (the
    // video, the largest, is under 5 MB): a larger one is not read, and the request is answered as for a
    // missing file.
    constexpr std::int64_t maxDevFolderFileBytes = 16 * 1024 * 1024;

    // MIME type for a file extension given without the dot; the extension is lower-cased first.
    // Unknown or empty extensions give "application/octet-stream".
    juce::String mimeTypeForExtension (const juce::String& extension);

    // Answers one request of the web view under the resource-provider root. The request path is what
    // JUCE passes ("/" for the root, "/img/logo.png", ...). When devFolder is a folder (juce::File{} means
    // none) a file inside it at the same relative path, its percent-escapes decoded once, is served first;
    // a path that would leave the folder, a missing or oversized file or a failed read falls back to the
    // embedded page file of the same file name.
    // No value: no such file.
    std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& requestPath,
                                                                    const juce::File& devFolder);

    // Same, with the development folder from the settings (Settings.h).
    std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& requestPath);
}

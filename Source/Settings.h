#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Run-time settings of the editor, read once from the environment (all unset by default):
//   VANTARO_WEBUI_DEV_FOLDER       absolute path of a folder laid out like WebUI/; its files are served
//                                  in place of the embedded ones (development only).
//   VANTARO_LOCAL_RESOURCE_ORIGIN  an http origin on a loopback host with a port, e.g.
//                                  "http://127.0.0.1:8000"; named in Access-Control-Allow-Origin so a page
//                                  served from there may fetch the embedded files.
//   VANTARO_UPDATE_SERVICE_URL     base address of the update service, default https://updates.norrowlabs.com/api;
//                                  https only (plain http only on a loopback host, for tests), no query, no
//                                  trailing slash. A malformed or unsafe value disables the check's request.
// A value that is malformed or unsafe counts as unset.
namespace vant::settings
{
    // The development folder, or juce::File{} when unset.
    const juce::File& webUiDevFolder();

    // The allowed origin for the resource provider, or no value when unset.
    const std::optional<juce::String>& localResourceOrigin();

    // The update service's base address; empty when the configured value is not acceptable.
    const juce::String& updateServiceUrl();

    // Parsing of the raw texts, separate so tests can check them without touching the environment.
    juce::File parseWebUiDevFolder (const juce::String& text);
    std::optional<juce::String> parseLocalResourceOrigin (const juce::String& text);
    juce::String parseUpdateServiceUrl (const juce::String& text);
}

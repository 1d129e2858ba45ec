#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class VantaroAudioProcessor;

// The functions the page calls by name through JUCE's web-view bridge. Each reads its positional
// arguments (a missing one reads as an empty var), acts on the processor and calls its completion
// exactly once, before it returns, with the reply.
namespace vant
{
    // Adds the twelve functions to the options. Every function works on the processor, except
    // "giveFocusToHost", which runs giveFocusToHost (the editor hands the keyboard focus to its host).
    juce::WebBrowserComponent::Options withNativeFunctions (const juce::WebBrowserComponent::Options& options,
                                                            VantaroAudioProcessor& processor,
                                                            std::function<void()> giveFocusToHost);

    // {"version", "updateCheck", "update"}: the build version, the update-check switch and the newer
    // version found by the last finished check (empty when there is none).
    juce::var makeViewState (VantaroAudioProcessor& processor);
}

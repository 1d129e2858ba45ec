// Calls onto the message thread from a test's or a benchmark's own thread, and the editor's web view.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdlib>
#include <functional>
#include <memory>

inline void onMessageThread (std::function<void()> fn)
{
    auto done = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync ([fn = std::move (fn), done]
    {
        fn();
        done->signal();
    });
    if (! done->wait (60000))
        std::abort(); // the message thread is stuck: nothing below could finish
}

inline juce::WebBrowserComponent* findWebView (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* web = dynamic_cast<juce::WebBrowserComponent*> (child))
            return web;
    return nullptr;
}

// The web-view tests' fixture: a processor and its editor in a window of their own (or in a bare X window
// standing in for a host's), with script run in the loaded page from the test thread. Everything that
// touches components runs on the message thread.
#pragma once

#include <gtest/gtest.h>

#include "MessageThread.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// A top-level X window of the test's own connection, standing in for a host's window.
class BareXWindow
{
public:
    BareXWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1700, 1200, 0, 0, 0);
        XSelectInput (display, window, FocusChangeMask);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~BareXWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    // Whether the window was given the input focus since the last look (focus that merely follows the
    // pointer into a child does not count).
    bool takeFocusArrival()
    {
        XSync (display, 0);
        bool arrived = false;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == FocusIn && event.xfocus.window == window && event.xfocus.detail != NotifyPointer)
                arrived = true;
        }
        return arrived;
    }

    // The window that has the input focus now.
    unsigned long focusedWindow()
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return (unsigned long) focused;
    }

    unsigned long id() const noexcept { return (unsigned long) window; }

    bool isValid() const noexcept { return display != nullptr && window != 0; }
    void* handle() const noexcept { return (void*) (juce::pointer_sized_uint) window; }

private:
    Display* display = nullptr;
    ::Window window = 0;
};

inline juce::String jsString (const juce::String& text) { return juce::JSON::toString (text); }

// What the page or the window system does reaches the test asynchronously: poll until the condition holds.
inline bool eventually (const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds (10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

class EditorInWebView : public ::testing::Test
{
protected:
    void openEditor (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
    {
        onMessageThread ([this, wrapper]
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
            processor = std::make_unique<VantaroAudioProcessor>();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            processor->setRateAndBufferSizeDetails (48000.0, kBlock);
            processor->prepareToPlay (48000.0, kBlock);
            createEditorWindow();
        });
    }

    void createEditorWindow()
    {
        editor.reset (processor->createEditor());
        if (editorSize)   // before the page loads, so its first fit sees this size and not the screen's
            editor->setSize (editorSize->x, editorSize->y);
        window = std::make_unique<juce::DocumentWindow> ("Vantaro", juce::Colours::black, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (0, 0);
        window->setVisible (true);
    }

    // As a plug-in host does: the editor's native window is a child of a window of the host's, here a
    // bare X window that no JUCE code looks after.
    void openEditorInHostWindow()
    {
        hostWindow = std::make_unique<BareXWindow>();
        ASSERT_TRUE (hostWindow->isValid());

        onMessageThread ([this]
        {
            processor = std::make_unique<VantaroAudioProcessor>();
            editor.reset (processor->createEditor());
            editor->setVisible (true);
            editor->addToDesktop (0, hostWindow->handle());
        });
    }

    void closeEditor()
    {
        onMessageThread ([this]
        {
            window.reset();
            editor.reset();
        });
        hostWindow.reset();
    }

    void TearDown() override
    {
        closeEditor();
        onMessageThread ([this] { processor.reset(); });
    }

    // Runs script in the page; the script's value is handed back as JSON text and parsed here.
    juce::var evaluate (const juce::String& expression, bool reportErrors = true)
    {
        struct Outcome
        {
            juce::WaitableEvent done;
            juce::var value;
            juce::String error;
        };
        auto outcome = std::make_shared<Outcome>();

        onMessageThread ([this, outcome, script = "JSON.stringify((() => { return " + expression + "; })())"]
        {
            auto* web = findWebView (*editor);
            if (web == nullptr)
            {
                outcome->error = "no web view";
                outcome->done.signal();
                return;
            }

            web->evaluateJavascript (script, [outcome] (juce::WebBrowserComponent::EvaluationResult result)
            {
                if (const auto* value = result.getResult())
                    outcome->value = juce::JSON::fromString (value->toString());
                else if (const auto* error = result.getError())
                    outcome->error = error->message;
                outcome->done.signal();
            });
        });

        if (! outcome->done.wait (20000))
            ADD_FAILURE() << "no answer to " << expression;
        if (reportErrors && outcome->error.isNotEmpty())
            ADD_FAILURE() << expression << ": " << outcome->error;
        return outcome->value;
    }

    bool waitFor (const juce::String& condition, std::chrono::milliseconds limit = std::chrono::seconds (30))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            const auto value = evaluate (condition, false);
            if (value.isBool() && (bool) value)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

    // The page has loaded and JUCE's script module is imported into window.__vt.
    void waitForPage()
    {
        ASSERT_TRUE (waitFor ("location.href.startsWith ('juce:') && document.readyState === 'complete'"
                             " && typeof window.__JUCE__ === 'object'")) << "the page did not load";
        evaluate ("(() => { if (! window.__vt) { window.__vt = { results: {} };"
                  " import('./juce/index.js').then (m => { window.__vt.juce = m; }); } return true; })()");
        ASSERT_TRUE (waitFor ("window.__vt.juce !== undefined")) << "JUCE's script module did not load";
    }

    // Calls a native function the way the page does, through getNativeFunction, and waits for its reply.
    juce::var callNative (const juce::String& name, const juce::String& argumentsJson = "[]")
    {
        const auto id = juce::String (++callCount);
        evaluate ("(() => { window.__vt.juce.getNativeFunction (" + jsString (name) + ") (..." + argumentsJson
                  + ").then (r => { window.__vt.results[" + id + "] = { value: r === undefined ? null : r }; }); return true; })()");
        EXPECT_TRUE (waitFor ("window.__vt.results[" + id + "] !== undefined", std::chrono::seconds (10))) << name << " did not answer";
        return evaluate ("window.__vt.results[" + id + "].value");
    }

    float renderPeak (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, kBlock));
        }
        return peak;
    }

    void screenshot (const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("VANTARO_WEBVIEW_ARTEFACTS", {});
        if (folder.isEmpty())
            return;
        juce::ChildProcess import;
        const auto file = juce::File (folder).getChildFile (name);
        if (import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }))
            import.waitForProcessToFinish (20000);
        EXPECT_TRUE (file.existsAsFile()) << "no screenshot at " << file.getFullPathName();
    }

    static constexpr int kBlock = 512;
    // The editor's size for a test that needs one; otherwise the size the main display gives it.
    std::optional<juce::Point<int>> editorSize;
    std::unique_ptr<VantaroAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<BareXWindow> hostWindow;
    int callCount = 100000; // clear of the ids the page's own calls use
};

// The editor in the real web view: the page loads from the resource provider, and what the page does
// through JUCE's script module (native functions, relays) reaches the processor. The tests run on their
// own thread; everything that touches components runs on the message thread.
#include <gtest/gtest.h>

#include "BridgeParameterIds.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
    using namespace std::chrono_literals;

    void onMessageThread (std::function<void()> fn)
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

    juce::WebBrowserComponent* findWebView (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* web = dynamic_cast<juce::WebBrowserComponent*> (child))
                return web;
        return nullptr;
    }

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

    juce::String jsString (const juce::String& text) { return juce::JSON::toString (text); }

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

        bool waitFor (const juce::String& condition, std::chrono::milliseconds limit = 30s)
        {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (std::chrono::steady_clock::now() < end)
            {
                const auto value = evaluate (condition, false);
                if (value.isBool() && (bool) value)
                    return true;
                std::this_thread::sleep_for (100ms);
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
            EXPECT_TRUE (waitFor ("window.__vt.results[" + id + "] !== undefined", 10s)) << name << " did not answer";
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
        std::unique_ptr<VantaroAudioProcessor> processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::DocumentWindow> window;
        std::unique_ptr<BareXWindow> hostWindow;
        int callCount = 100000; // clear of the ids the page's own calls use
    };

    juce::StringArray toStringArray (const juce::var& list)
    {
        juce::StringArray result;
        if (auto* items = list.getArray())
            for (const auto& item : *items)
                result.add (item.toString());
        return result;
    }
}

TEST_F (EditorInWebView, PageLoadsFromTheResourceProviderWithEveryRelayAndFunction)
{
    openEditor();
    waitForPage();

    EXPECT_EQ (evaluate ("location.href").toString(), juce::WebBrowserComponent::getResourceProviderRoot());
    EXPECT_EQ (evaluate ("document.querySelectorAll ('script').length > 0"), juce::var (true));

    // Relay i of each kind bears the ID at index i of its list.
    EXPECT_EQ (toStringArray (evaluate ("window.__JUCE__.initialisationData.__juce__sliders")), vant::sliderParamIds);
    EXPECT_EQ (toStringArray (evaluate ("window.__JUCE__.initialisationData.__juce__comboBoxes")), vant::comboParamIds);
    EXPECT_EQ (toStringArray (evaluate ("window.__JUCE__.initialisationData.__juce__toggles")), vant::toggleParamIds);

    auto functions = toStringArray (evaluate ("window.__JUCE__.initialisationData.__juce__functions"));
    functions.sort (false);
    EXPECT_EQ (functions.joinIntoString (","),
               "getAllParams,getPatchConnections,getViewState,giveFocusToHost,isStandalone,noteOff,noteOn,"
               "panic,patchClear,patchConnect,patchDisconnect,setUpdateCheck");

    std::this_thread::sleep_for (1500ms); // let the page's pictures settle before the screenshot
    screenshot ("editor-webview.png");
}

TEST_F (EditorInWebView, NoteOnFromThePageSoundsInTheRenderedOutput)
{
    openEditor();
    waitForPage();

    EXPECT_EQ (renderPeak (4), 0.0f);

    EXPECT_TRUE (callNative ("noteOn", "[60, 1]").isVoid());
    EXPECT_GT (renderPeak (8), 0.01f);

    EXPECT_TRUE (callNative ("noteOff", "[60]").isVoid());
    EXPECT_TRUE (callNative ("panic").isVoid());
    EXPECT_TRUE (processor->resetRequested.load());
}

TEST_F (EditorInWebView, PatchCallsFromThePageReachTheMask)
{
    openEditor();
    waitForPage();

    callNative ("patchConnect", "['LFO1_OUT', 'LPF_IN']");
    EXPECT_EQ (processor->patchRoutingMask.load(), std::uint64_t { 1 } << 2);
    EXPECT_EQ (juce::JSON::toString (callNative ("getPatchConnections"), true), R"([["LFO1_OUT", "MOD3"]])");

    callNative ("patchDisconnect", "['LFO1_OUT', 'HPF_IN']");
    EXPECT_EQ (processor->patchRoutingMask.load(), 0u);

    const auto state = callNative ("getViewState");
    EXPECT_EQ (state["version"].toString(), "0.1.29");
    EXPECT_EQ (callNative ("isStandalone"), juce::var (false));
    EXPECT_EQ (callNative ("getAllParams")["voiceMode"], juce::var (2));
}

TEST_F (EditorInWebView, RelaysCarryValuesBothWays)
{
    onMessageThread ([] {}); // the processor exists only after openEditor; set a value before the page loads
    openEditor();
    onMessageThread ([this]
    {
        auto* volume = processor->parameters.getParameter ("masterVolume");
        volume->setValueNotifyingHost (volume->convertTo0to1 (-6.0f));
    });

    // A fresh page reads the processor's current values from its relays.
    closeEditor();
    onMessageThread ([this] { createEditorWindow(); });
    waitForPage();

    EXPECT_TRUE (waitFor ("(() => { const s = window.__vt.juce.getSliderState ('masterVolume');"
                          " return Math.abs (s.getScaledValue() - (-6)) < 1e-4; })()", 10s));

    // And the page's controls reach the parameters.
    evaluate ("(() => { const s = window.__vt.juce.getSliderState ('filterCutoff');"
              " s.sliderDragStarted(); s.setNormalisedValue (0.5); s.sliderDragEnded(); return true; })()");
    evaluate ("(() => { window.__vt.juce.getToggleState ('osc2Sync').setValue (true); return true; })()");
    evaluate ("(() => { const c = window.__vt.juce.getComboBoxState ('voiceMode'); c.setChoiceIndex (0); return true; })()");

    const auto end = std::chrono::steady_clock::now() + 10s;
    auto raw = [this] (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); };
    while (std::chrono::steady_clock::now() < end && raw ("voiceMode") != 0.0f)
        std::this_thread::sleep_for (50ms);

    auto* cutoff = processor->parameters.getParameter ("filterCutoff");
    EXPECT_NEAR (cutoff->getValue(), 0.5f, 1.0e-3f);
    EXPECT_EQ (raw ("osc2Sync"), 1.0f);
    EXPECT_EQ (raw ("voiceMode"), 0.0f);
}

TEST_F (EditorInWebView, EditorTakesTheMainDisplaysUserAreaAndKeepsTheWebViewAtFullSize)
{
    openEditor();

    juce::Rectangle<int> userArea, editorBounds, webBounds;
    onMessageThread ([&]
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            userArea = display->userArea;
        editorBounds = editor->getLocalBounds();
        webBounds = findWebView (*editor)->getBounds();
    });

    EXPECT_EQ (editorBounds.getWidth(), juce::jmin (1600, userArea.getWidth()));
    EXPECT_EQ (editorBounds.getHeight(), juce::jmin (1390, userArea.getHeight()));
    EXPECT_EQ (webBounds, editorBounds);

    onMessageThread ([&]
    {
        editor->setSize (900, 640);
        editorBounds = editor->getLocalBounds();
        webBounds = findWebView (*editor)->getBounds();
    });
    EXPECT_EQ (webBounds, juce::Rectangle<int> (0, 0, 900, 640));
    EXPECT_EQ (editorBounds, webBounds);

    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (juce::Rectangle<int> (1280, 680)), juce::Rectangle<int> (1280, 680));
    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (juce::Rectangle<int> (1920, 1040)), juce::Rectangle<int> (1600, 1040));
    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (juce::Rectangle<int> (2560, 1400)), juce::Rectangle<int> (1600, 1390));
    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (std::nullopt), juce::Rectangle<int> (1600, 1390));
}

TEST_F (EditorInWebView, StandaloneEditorGivesTheWebViewTheKeyboardFocus)
{
    openEditor (juce::AudioProcessor::wrapperType_Standalone);

    bool focused = false;
    for (int i = 0; i < 100 && ! focused; ++i)
    {
        std::this_thread::sleep_for (50ms);
        onMessageThread ([&] { focused = findWebView (*editor)->hasKeyboardFocus (true); });
    }
    EXPECT_TRUE (focused);
    waitForPage();
    EXPECT_EQ (callNative ("isStandalone"), juce::var (true));
}

TEST_F (EditorInWebView, PluginEditorLeavesTheFocusWithTheHost)
{
    openEditor();
    waitForPage();

    bool focused = true;
    onMessageThread ([&] { focused = findWebView (*editor)->hasKeyboardFocus (true); });
    EXPECT_FALSE (focused);

    EXPECT_TRUE (callNative ("giveFocusToHost").isVoid());
    onMessageThread ([&] { focused = editor->hasKeyboardFocus (true); });
    EXPECT_FALSE (focused);
}

TEST_F (EditorInWebView, GiveFocusToHostHandsTheXFocusToTheHostsWindow)
{
    openEditorInHostWindow();
    waitForPage();

    onMessageThread ([&] { editor->grabKeyboardFocus(); });
    std::this_thread::sleep_for (300ms);
    hostWindow->takeFocusArrival();

    EXPECT_NE (hostWindow->focusedWindow(), hostWindow->id());

    EXPECT_TRUE (callNative ("giveFocusToHost").isVoid());
    std::this_thread::sleep_for (100ms);
    EXPECT_TRUE (hostWindow->takeFocusArrival());

    // It stays there: the web view's own reaction to losing the focus must not win it back.
    std::this_thread::sleep_for (500ms);
    EXPECT_EQ (hostWindow->focusedWindow(), hostWindow->id());

    // The editor's own focus is given away first, whatever the window system does next.
    bool focusedAfterHandOver = true;
    onMessageThread ([&]
    {
        editor->grabKeyboardFocus();
        static_cast<VantaroAudioProcessorEditor&> (*editor).giveFocusToHostWindow();
        focusedAfterHandOver = editor->hasKeyboardFocus (true);
    });
    EXPECT_FALSE (focusedAfterHandOver);
}

TEST_F (EditorInWebView, OpeningTheEditorStartsAnUpdateCheckOnlyWhenSwitchedOn)
{
    bool runningAfterOpening = false, runningWhenSwitchedOff = true;

    onMessageThread ([&]
    {
        processor = std::make_unique<VantaroAudioProcessor>();
        processor->updateCheckEnabled = false;
        createEditorWindow();
        runningWhenSwitchedOff = processor->updateCheckRunning.load();
        window.reset();
        editor.reset();

        processor->updateCheckEnabled = true;
        createEditorWindow();
        runningAfterOpening = processor->updateCheckRunning.load();
    });

    EXPECT_FALSE (runningWhenSwitchedOff);
    EXPECT_TRUE (runningAfterOpening);
}

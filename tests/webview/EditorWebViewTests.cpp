// The editor in the real web view: the page loads from the resource provider, and what the page does
// through JUCE's script module (native functions, relays) reaches the processor. The tests run on their
// own thread; everything that touches components runs on the message thread.
#include <gtest/gtest.h>

#include "BridgeParameterIds.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ResourceProvider.h"

#include "ProcessTree.h"
#include "WebViewFixture.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace
{
    using namespace std::chrono_literals;

    // Anything that is not an array, such as undefined from a missing entry in the page, gives an
    // empty list, so the comparison with a filled ID list fails instead of crashing.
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

    // The page's pictures and faces are in before the screenshot.
    EXPECT_TRUE (waitFor ("document.fonts.status === 'loaded' && [...document.images].every (i => i.complete)"));
    screenshot ("editor-webview.png");
}

TEST_F (EditorInWebView, NoteOnFromThePageSoundsInTheRenderedOutput)
{
    openEditor();
    waitForPage();

    // Exact silence before the note shows that the peak measured afterwards comes from the page's
    // call.
    EXPECT_EQ (renderPeak (4), 0.0f);

    EXPECT_TRUE (callNative ("noteOn", "[60, 1]").isVoid());
    EXPECT_GT (renderPeak (8), 0.01f);

    EXPECT_TRUE (callNative ("noteOff", "[60]").isVoid());
    EXPECT_TRUE (callNative ("panic").isVoid());
    // Panic only raises a request, which the next processed block takes. No block is rendered
    // after the call, so the flag must still be set here.
    EXPECT_TRUE (processor->resetRequested.load());
}

TEST_F (EditorInWebView, PatchCallsFromThePageReachTheMask)
{
    openEditor();
    waitForPage();

    callNative ("patchConnect", "['LFO1_OUT', 'LPF_IN']");
    // LPF_IN and HPF_IN are sockets of one slot, MOD3. Connecting to LPF_IN therefore sets bit 2
    // (mask 4), the connection is reported under the slot's name, and disconnecting through HPF_IN
    // clears the same bit.
    EXPECT_EQ (processor->patchRoutingMask.load(), std::uint64_t { 1 } << 2);
    EXPECT_EQ (juce::JSON::toString (callNative ("getPatchConnections"), true), R"([["LFO1_OUT", "MOD3"]])");

    callNative ("patchDisconnect", "['LFO1_OUT', 'HPF_IN']");
    EXPECT_EQ (processor->patchRoutingMask.load(), 0u);

    const auto state = callNative ("getViewState");
    EXPECT_EQ (state["version"].toString(), "0.1.29");
    EXPECT_EQ (callNative ("isStandalone"), juce::var (false));
    // The value is the native choice index, not the normalised 0..1 value.
    EXPECT_EQ (callNative ("getAllParams")["voiceMode"], juce::var (2));
}

TEST_F (EditorInWebView, RelaysCarryValuesBothWays)
{
    onMessageThread ([] {}); // the processor exists only after openEditor; set a value before the page loads
    openEditor();
    onMessageThread ([this]
    {
        auto* volume = processor->parameters.getParameter ("masterVolume");
        // setValueNotifyingHost takes a normalised value, so the -6 goes through the parameter's
        // own range first.
        volume->setValueNotifyingHost (volume->convertTo0to1 (-6.0f));
    });

    // A fresh page reads the processor's current values from its relays.
    closeEditor();
    // Only the window is created anew: the processor must be the one that already holds -6, or the
    // page would show a default.
    onMessageThread ([this] { createEditorWindow(); });
    waitForPage();

    EXPECT_TRUE (waitFor ("(() => { const s = window.__vt.juce.getSliderState ('masterVolume');"
                          " return Math.abs (s.getScaledValue() - (-6)) < 1e-4; })()", 10s));

    // And the page's controls reach the parameters.
    evaluate ("(() => { const s = window.__vt.juce.getSliderState ('filterCutoff');"
              " s.sliderDragStarted(); s.setNormalisedValue (0.5); s.sliderDragEnded(); return true; })()");
    // These go through the relays as the page's own controls do: a toggle takes a boolean, a combo
    // box a choice index.
    evaluate ("(() => { window.__vt.juce.getToggleState ('osc2Sync').setValue (true); return true; })()");
    evaluate ("(() => { const c = window.__vt.juce.getComboBoxState ('voiceMode'); c.setChoiceIndex (0); return true; })()");

    // The relays deliver asynchronously. voiceMode is sent last and starts at 2, so its arrival at
    // 0 is the sign to wait for; after 10 s the loop gives up and the expectations below report
    // the failure.
    const auto end = std::chrono::steady_clock::now() + 10s;
    auto raw = [this] (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); };
    while (std::chrono::steady_clock::now() < end && raw ("voiceMode") != 0.0f)
        std::this_thread::sleep_for (50ms);

    auto* cutoff = processor->parameters.getParameter ("filterCutoff");
    // getValue is normalised, so it is compared with the 0.5 the page set, while raw gives native
    // values: 1 for a switch that is on, the index for a choice.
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

    // Each side is the smaller of the full size, 1600 x 1390, and the display's user area.
    EXPECT_EQ (editorBounds.getWidth(), juce::jmin (1600, userArea.getWidth()));
    EXPECT_EQ (editorBounds.getHeight(), juce::jmin (1390, userArea.getHeight()));
    EXPECT_EQ (webBounds, editorBounds);

    onMessageThread ([&]
    {
        // setSize lays out the children before it returns, so both bounds can be read in the same
        // callback.
        editor->setSize (900, 640);
        editorBounds = editor->getLocalBounds();
        webBounds = findWebView (*editor)->getBounds();
    });
    EXPECT_EQ (webBounds, juce::Rectangle<int> (0, 0, 900, 640));
    EXPECT_EQ (editorBounds, webBounds);

    // Width and height are limited separately: 1920 x 1040 gives 1600 x 1040, with the width
    // capped and the height kept. Without a display the full size is used.
    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (juce::Rectangle<int> (1280, 680)), juce::Rectangle<int> (1280, 680));
    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (juce::Rectangle<int> (1920, 1040)), juce::Rectangle<int> (1600, 1040));
    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (juce::Rectangle<int> (2560, 1400)), juce::Rectangle<int> (1600, 1390));
    EXPECT_EQ (VantaroAudioProcessorEditor::initialSize (std::nullopt), juce::Rectangle<int> (1600, 1390));
}

TEST_F (EditorInWebView, StandaloneEditorGivesTheWebViewTheKeyboardFocus)
{
    openEditor (juce::AudioProcessor::wrapperType_Standalone);

    bool focused = false;
    // The focus arrives some time after opening, so it is polled for up to 100 x 50 ms = 5 s.
    // Sleeping on the test thread leaves the message thread free to handle the focus events.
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

    // Starts as the opposite of the expected result, so the check cannot pass without the callback
    // having run. The argument true also counts focus held by a child component.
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
    EXPECT_TRUE (eventually ([this] { return hostWindow->focusedWindow() != hostWindow->id(); }))
        << "the editor did not take the X focus from the host's window";
    hostWindow->takeFocusArrival();

    EXPECT_TRUE (callNative ("giveFocusToHost").isVoid());
    EXPECT_TRUE (eventually ([this] { return hostWindow->takeFocusArrival(); }));

    // It stays there: the web view's own reaction to losing the focus must not win it back. That reaction
    // comes once the page has seen the loss; a turn of the page and of the message thread lets it act.
    EXPECT_TRUE (waitFor ("! document.hasFocus()", 10s));
    evaluate ("true");
    onMessageThread ([] {});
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

// Every finished check replaces the processor's update, so a mark put there before shows whether one ran
// (the program's update service answers at once, so the check may be over before the editor is shown).
TEST_F (EditorInWebView, OpeningTheEditorStartsAnUpdateCheckOnlyWhenSwitchedOn)
{
    const juce::String noCheckYet = "no check yet";
    bool runningWhenSwitchedOff = true;
    juce::String updateWhenSwitchedOff;

    onMessageThread ([&]
    {
        processor = std::make_unique<VantaroAudioProcessor>();
        {
            const juce::ScopedLock lock (processor->updateLock);
            processor->availableUpdate = noCheckYet;
        }
        processor->updateCheckEnabled = false;
        createEditorWindow();
        runningWhenSwitchedOff = processor->updateCheckRunning.load();
        updateWhenSwitchedOff = processor->getAvailableUpdate();
        window.reset();
        editor.reset();

        processor->updateCheckEnabled = true;
        createEditorWindow();
    });

    EXPECT_FALSE (runningWhenSwitchedOff);
    EXPECT_EQ (updateWhenSwitchedOff, noCheckYet);

    eventually ([&] { return processor->getAvailableUpdate() != noCheckYet; }, 30s);
    EXPECT_NE (processor->getAvailableUpdate(), noCheckYet);
}

// The web view asks for "/caf%C3%A9.txt" and "/my%20file.txt": the development folder answers with the
// files of those names; a file there larger than the bound is not sent (its embedded namesake is).
TEST_F (EditorInWebView, DevelopmentFolderServesEveryNameThePageAsksForButNoOversizedFile)
{
    const juce::File dev (juce::SystemStats::getEnvironmentVariable ("VANTARO_WEBUI_DEV_FOLDER", {}));
    ASSERT_TRUE (dev.isDirectory()) << "the runner sets VANTARO_WEBUI_DEV_FOLDER to an empty folder";

    struct Case { const char* fileName; const char* content; };
    const Case served[] = {
        { "caf\xc3\xa9.txt", "CAFE ON DISK" },
        { "my file.txt", "SPACE ON DISK" },
        { "img/sch\xc3\xb6n \xe2\x82\xac.txt", "FOLDER AND SIGNS ON DISK" },
        { "100%.txt", "PERCENT ON DISK" },
    };
    const char* oversized[] = { "big.bin", "style.css" };

    const juce::ScopeGuard removeFiles { [&]
    {
        for (const auto& c : served)
            dev.getChildFile (juce::String::fromUTF8 (c.fileName)).deleteFile();
        for (const auto* name : oversized)
            dev.getChildFile (name).deleteFile();
        dev.getChildFile ("img").deleteRecursively();
    } };

    for (const auto& c : served)
    {
        const auto file = dev.getChildFile (juce::String::fromUTF8 (c.fileName));
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));
    }
    for (const auto* name : oversized)
    {
        juce::FileOutputStream out (dev.getChildFile (name));
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.writeRepeatedByte ('x', (size_t) vant::maxDevFolderFileBytes + 1));
    }

    openEditor();
    waitForPage();

    // What the page's fetch of a path gives: { ok, text } or { error }. The path is written with \u
    // escapes: the script reaches the page as ASCII, and the page asks for the name as a browser does.
    const auto fetch = [this] (const juce::String& path)
    {
        juce::String literal ("\"");
        for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
            literal += *p < 0x80 ? juce::String::charToString (*p) : "\\u" + juce::String::toHexString ((int) *p).paddedLeft ('0', 4);
        literal += "\"";

        const auto id = juce::String (++callCount);
        evaluate ("(() => { fetch (" + literal + ").then (r => r.text().then (t => { window.__vt.results[" + id
                  + "] = { ok: r.ok, text: t.length > 100 ? 'LENGTH ' + t.length : t }; }),"
                  " e => { window.__vt.results[" + id + "] = { error: String (e) }; }); return true; })()");
        EXPECT_TRUE (waitFor ("window.__vt.results[" + id + "] !== undefined", 60s)) << path << " got no answer";
        return evaluate ("window.__vt.results[" + id + "]");
    };

    for (const auto& c : served)
    {
        const auto name = juce::String::fromUTF8 (c.fileName);
        const auto answer = fetch ("/" + name);
        EXPECT_EQ (answer.getProperty ("text", {}).toString(), juce::String (c.content)) << name << ": " << juce::JSON::toString (answer, true);
    }

    const auto big = fetch ("/big.bin");
    EXPECT_FALSE ((bool) big.getProperty ("ok", false)) << juce::JSON::toString (big, true);
    EXPECT_NE (big.getProperty ("text", {}).toString(), "LENGTH " + juce::String (vant::maxDevFolderFileBytes + 1));

    const auto style = fetch ("/style.css");
    EXPECT_TRUE ((bool) style.getProperty ("ok", false)) << "the embedded style sheet answers for the oversized one";
    EXPECT_NE (style.getProperty ("text", {}).toString(), "LENGTH " + juce::String (vant::maxDevFolderFileBytes + 1));
}

// As a host that opens and closes the editor again and again: every process an opening started (the
// web view's child and the engine's processes) is gone after its closing, and the host's memory is
// printed before and after (a figure to read, not a bound).
TEST_F (EditorInWebView, OpeningAndClosingTheEditorTwentyTimesLeavesNoProcessBehind)
{
    onMessageThread ([this] { processor = std::make_unique<VantaroAudioProcessor>(); });

    std::vector<int> started;
    const auto openAndClose = [&]
    {
        onMessageThread ([this] { createEditorWindow(); });
        // The whole start-up ran: the page shows the engine's values.
        ASSERT_TRUE (waitFor ("performance.getEntriesByName ('vantaro:params-painted').length > 0")) << "the page did not start";
        const auto running = proctree::descendants();
        EXPECT_FALSE (running.empty()) << "the web view started no process";
        started.insert (started.end(), running.begin(), running.end());
        closeEditor();
    };

    // The first opening loads the web engine's libraries into the host for good: count from after it.
    ASSERT_NO_FATAL_FAILURE (openAndClose());
    const auto before = proctree::residentKilobytes();
    for (int i = 0; i < 20; ++i)
        ASSERT_NO_FATAL_FAILURE (openAndClose());
    const auto after = proctree::residentKilobytes();
    std::printf ("host memory after the first opening %lld kB, after 20 more openings and closings %lld kB (%+lld kB)\n",
                 (long long) before, (long long) after, (long long) (after - before));

    std::sort (started.begin(), started.end());
    started.erase (std::unique (started.begin(), started.end()), started.end());
    auto remaining = started;
    eventually ([&remaining]
                {
                    remaining.erase (std::remove_if (remaining.begin(), remaining.end(), [] (int pid) { return ! proctree::leftBehind (pid); }),
                                     remaining.end());
                    return remaining.empty();
                },
                20s); // only catches processes that never end
    EXPECT_TRUE (remaining.empty()) << remaining.size() << " of the " << started.size() << " processes the openings started are still there";
}

// The web view's child may never take its leave: stopped, it answers neither "quit" nor SIGTERM, and
// one that missed "quit" (it arrived before the child's main loop ran) ends only on the signal. Closing
// the editor must still return, with the child reaped. (The message thread's helper aborts the program
// if closing hangs.)
TEST_F (EditorInWebView, ClosingTheEditorEndsAChildThatDoesNotLeaveOfItsOwn)
{
    struct Case
    {
        const char* child;
        bool endsOnSigterm;
    };

    for (const auto& c : { Case { "stopped, deaf to every signal but SIGKILL", false },
                           Case { "deaf to \"quit\", ends on SIGTERM", true } })
    {
        SCOPED_TRACE (c.child);
        openEditor();
        ASSERT_NO_FATAL_FAILURE (waitForPage());
        // The page's last file (the panel's video, fetched after the first frame) is in: the host
        // writes a file to the child on its message thread, and with the child stopped a file on its
        // way would fill the pipe and hold that thread before closing began.
        ASSERT_TRUE (waitFor ("document.querySelector ('video.wheel-raster').src.startsWith ('blob:')")) << "the video did not arrive";

        const auto children = proctree::children();
        ASSERT_EQ (children.size(), 1u) << "the web view's child is not the only process this program started";
        const auto child = children.front();

        ASSERT_EQ (kill (child, SIGSTOP), 0);
        ASSERT_TRUE (eventually ([child] { return proctree::read (child).value_or (proctree::Entry {}).state == 'T'; }))
            << "the child did not stop";

        // Let the child run again once it has been sent SIGTERM: the signal is then delivered before
        // it reads "quit" from its pipe.
        std::thread resumeOnSigterm ([&]
        {
            if (! c.endsOnSigterm)
                return;
            while (! proctree::signalPending (child, SIGTERM) && proctree::read (child).has_value())
                std::this_thread::sleep_for (1ms);
            kill (child, SIGCONT);
        });

        closeEditor();
        resumeOnSigterm.join();

        EXPECT_FALSE (proctree::leftBehind (child)) << "the child was not reaped";
        onMessageThread ([this] { processor.reset(); });
    }
}

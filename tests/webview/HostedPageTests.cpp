// The page in the plug-in's real web view drives the engine: its keyboard, knobs, jacks, Panic button,
// presets and menu act on the processor through the bridge, and what the processor holds when the editor
// opens shows on the page. The page is driven with DOM events dispatched by script, as a user's input
// arrives at its handlers, and, where the web engine's own input path decides (wheel, pointer capture,
// keys, the pointer's coordinates under the page zoom), with real X input through xdotool; the processor is
// checked, and rendered, from the test thread.
#include "WebViewFixture.h"

#include "PatchBay.h"
#include "../editor/LocalHttpServer.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    using namespace std::chrono_literals;

    // How long a wait for the page, the pointer or the processor may take: each returns as soon as what it
    // waits for holds, so only a hang runs into this, however busy the machine.
    constexpr auto kPatience = 20s;

    // The page's start-up has built the bridge, the Panic button and the whole keyboard.
    constexpr const char* kPageReady = "!!window.__vantBridge && !!document.getElementById ('vantPanicButton')"
                                       " && document.querySelectorAll ('#keyboard .wkey').length === 33";

    // Where a point of an element lies for the pointer: a script function of (element, share of its width,
    // share of its height) giving client coordinates. Under the page zoom WebKitGTK measures boxes in the
    // zoomed page's own pixels, shifted by the scroll in screen pixels, while the pointer is in screen pixels.
    constexpr const char* kPointerPointOf = "((el, fx, fy) => { const r = el.getBoundingClientRect();"
                                            " const z = parseFloat (getComputedStyle (document.documentElement).zoom) || 1;"
                                            " return [(r.left + r.width * fx + scrollX) * z - scrollX,"
                                            " (r.top + r.height * fy + scrollY) * z - scrollY]; })";

    // The update service of the whole program: a loopback server that knows of no update unless a test
    // says otherwise, so every editor's check stays offline and ends at once. It must be in place before
    // the first check reads the address.
    LocalHttpServer* updateService = nullptr;

    struct UpdateServiceEnvironment : ::testing::Environment
    {
        void SetUp() override
        {
            updateService = new LocalHttpServer();
            ASSERT_GT (updateService->getPort(), 0);
            setenv ("VANTARO_UPDATE_SERVICE_URL", updateService->baseUrl().toRawUTF8(), 1);
        }

        void TearDown() override
        {
            delete updateService;
            updateService = nullptr;
        }
    };

    [[maybe_unused]] auto* const updateServiceEnvironment = ::testing::AddGlobalTestEnvironment (new UpdateServiceEnvironment);

    // While it lives, the service announces a version.
    struct ScopedUpdateOffer
    {
        explicit ScopedUpdateOffer (const juce::String& version) { updateService->answerAlways (HttpAnswer::version (version)); }
        ~ScopedUpdateOffer() { updateService->setHandler (nullptr); }
    };

    double spectralCentroid (const std::vector<float>& samples)
    {
        constexpr int order = 13;
        constexpr int size = 1 << order;
        if (samples.size() < (size_t) size)
            return 0.0;

        juce::dsp::FFT fft (order);
        std::vector<float> work ((size_t) size * 2, 0.0f);
        const auto start = samples.size() - (size_t) size;
        for (int i = 0; i < size; ++i)
        {
            const auto hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (size - 1));
            work[(size_t) i] = (float) (samples[start + (size_t) i] * hann);
        }
        fft.performFrequencyOnlyForwardTransform (work.data());

        double weighted = 0.0, total = 0.0;
        for (int bin = 1; bin < size / 2; ++bin)
        {
            const double magnitude = work[(size_t) bin];
            weighted += magnitude * bin * 48000.0 / size;
            total += magnitude;
        }
        return total > 0.0 ? weighted / total : 0.0;
    }

    // What reaches the processor's keyboard state for one note.
    struct NoteCounter : juce::MidiKeyboardState::Listener
    {
        explicit NoteCounter (int n) : note (n) {}
        void handleNoteOn (juce::MidiKeyboardState*, int, int n, float) override { if (n == note) ++ons; }
        void handleNoteOff (juce::MidiKeyboardState*, int, int n, float) override { if (n == note) ++offs; }

        const int note;
        std::atomic<int> ons { 0 }, offs { 0 };
    };

    float peakOf (const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (auto s : samples)
            peak = juce::jmax (peak, std::abs (s));
        return peak;
    }

    class HostedPage : public EditorInWebView
    {
    protected:
        // A zoom level a test picks is remembered by the web view's storage: the next test opens fitted again.
        void TearDown() override
        {
            if (editor != nullptr)
                evaluate ("(() => { localStorage.removeItem ('vantZoomChoice'); return true; })()", false);
            EditorInWebView::TearDown();
        }

        void openPage()
        {
            openEditor();
            waitUntilReady();
        }

        // The editor at 1600 x 1200, where the page fits itself at 80 %, whatever the screen: for the tests
        // whose pointer positions and zoom levels are written for that size.
        void openPageAt1600x1200()
        {
            editorSize = juce::Point<int> (1600, 1200);
            openPage();
        }

        // Whether the real pointer can reach every point of the editor: the screen holds all of it.
        bool screenHoldsTheEditor()
        {
            bool holds = false;
            onMessageThread ([&]
            {
                if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                    holds = display->totalArea.contains (editor->getScreenBounds());
            });
            return holds;
        }

        // As a host restores a session: the state block reaches the processor before its editor opens.
        void openPageOnState (const juce::MemoryBlock& state)
        {
            onMessageThread ([this, &state]
            {
                processor = std::make_unique<VantaroAudioProcessor>();
                processor->setRateAndBufferSizeDetails (48000.0, kBlock);
                processor->prepareToPlay (48000.0, kBlock);
                processor->setStateInformation (state.getData(), (int) state.getSize());
                createEditorWindow();
            });
            waitUntilReady();
        }

        void waitUntilReady()
        {
            ASSERT_NO_FATAL_FAILURE (waitForPage());
            ASSERT_TRUE (waitFor (kPageReady)) << "the page's start-up did not finish";
            // The start-up writes the engine's values back once when its snapshot arrives; that must land
            // before a test's own input, which it would otherwise undo. The page asked for the snapshot
            // before: once the same question asked now is answered, the page has had its answer and sent
            // its values, and a turn of the message thread takes them in.
            callNative ("getAllParams");
            onMessageThread ([] {});
        }

        float value (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

        void setValue (const char* id, float newValue)
        {
            onMessageThread ([this, id, newValue]
            {
                auto* parameter = processor->parameters.getParameter (id);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValue));
            });
        }

        // Runs a statement block in the page; false when it threw or returned something else than true.
        bool run (const juce::String& body)
        {
            return evaluate ("(() => { " + body + " })()") == juce::var (true);
        }

        bool click (const juce::String& selector)
        {
            return run ("const el = document.querySelector (" + jsString (selector) + "); if (! el) return false;"
                        " el.click(); return true;");
        }

        // A press with the pointer on the key of that note, at the given share of its height (its velocity).
        bool pressKey (int note, double heightShare = 0.9)
        {
            return run ("const key = document.querySelector ('#keyboard [data-note=\"" + juce::String (note) + "\"]');"
                        " if (! key) return false; const [x, y] = " + juce::String (kPointerPointOf) + " (key, 0.5, "
                        + juce::String (heightShare) + ");"
                        " key.dispatchEvent (new PointerEvent ('pointerdown', { bubbles: true, pointerId: 1, button: 0,"
                        " clientX: x, clientY: y })); return true;");
        }

        bool releaseKeyboard()
        {
            return run ("const kb = document.getElementById ('keyboard'); if (! kb) return false;"
                        " kb.dispatchEvent (new PointerEvent ('pointerup', { bubbles: true, pointerId: 1 })); return true;");
        }

        bool noteHeld (int note) const { return processor->keyboardState.isNoteOnForChannels (0xffff, note); }

        // Real X input, as a user's reaches the web view through WebKitGTK's own event path.
        static bool xdotool (const juce::String& arguments)
        {
            juce::ChildProcess process;
            return process.start ("xdotool " + arguments, 0) && process.waitForProcessToFinish (10000)
                && process.getExitCode() == 0;
        }

        // Puts the real pointer on a point of an element, given as shares of its width and height, from the
        // editor's place on the screen.
        bool moveTo (const juce::String& selector, double widthShare, double heightShare)
        {
            const auto point = evaluate ("(() => { const el = document.querySelector (" + jsString (selector) + ");"
                                         " return el ? " + juce::String (kPointerPointOf) + " (el, " + juce::String (widthShare)
                                         + ", " + juce::String (heightShare) + ") : null; })()");
            if (! point.isArray())
                return false;
            juce::Point<int> origin;
            onMessageThread ([&] { origin = editor->getScreenPosition(); });
            return xdotool ("mousemove " + juce::String (origin.x + juce::roundToInt ((double) point[0])) + " "
                            + juce::String (origin.y + juce::roundToInt ((double) point[1])));
        }

        // The same, at the middle of its width; true once the page sees the element hovered.
        bool pointAt (const juce::String& selector, double heightShare = 0.5)
        {
            return moveTo (selector, 0.5, heightShare)
                && waitFor ("document.querySelector (" + jsString (selector) + ").matches (':hover')", kPatience);
        }

        // Picks a level in the page's zoom select, as a user does.
        bool chooseZoom (int level)
        {
            const auto text = jsString (juce::String (level));
            return run ("const s = document.getElementById ('zoomSelect'); if (! s) return false; s.value = " + text + ";"
                        " s.dispatchEvent (new Event ('change')); return s.value === " + text + ";");
        }

        int zoomLevel() { return evaluate ("parseInt (document.getElementById ('zoomSelect').value, 10)"); }

        // The root's CSS zoom as a factor: screen pixels per pixel of the page.
        double zoomFactor() { return evaluate ("parseFloat (getComputedStyle (document.documentElement).zoom) || 1"); }

        std::vector<float> render (int blocks)
        {
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, kBlock);
            juce::MidiBuffer midi;
            for (int i = 0; i < blocks; ++i)
            {
                buffer.clear();
                midi.clear();
                processor->processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
            }
            return out;
        }

        std::uint64_t mask() const { return processor->patchRoutingMask.load(); }

        juce::String text (const juce::String& selector)
        {
            return evaluate ("(() => { const el = document.querySelector (" + jsString (selector) + ");"
                             " return el ? el.textContent : null; })()").toString();
        }

        int count (const juce::String& selector)
        {
            return (int) evaluate ("document.querySelectorAll (" + jsString (selector) + ").length");
        }

        bool choosePresetFromList (const juce::String& name)
        {
            if (! click ("#presetName") || ! waitFor ("document.querySelectorAll ('#presetListOverlay .preset-item').length > 0", kPatience))
                return false;
            return run ("const row = [...document.querySelectorAll ('#presetListOverlay .preset-item')]"
                        ".find (r => r.textContent === " + jsString (name) + "); if (! row) return false; row.click(); return true;");
        }
    };
}

TEST_F (HostedPage, OnScreenKeySoundsInTheRenderedOutputUntilReleased)
{
    ASSERT_NO_FATAL_FAILURE (openPageAt1600x1200());
    EXPECT_EQ (peakOf (render (4)), 0.0f);

    // Struck at half the key's height: velocity 0.5.
    ASSERT_TRUE (pressKey (60, 0.5));
    ASSERT_TRUE (eventually ([this] { return noteHeld (60); })) << "the key's note did not reach the processor";
    EXPECT_EQ (count ("#keyboard .wkey.active[data-note=\"60\"]"), 1);
    EXPECT_GT (peakOf (render (16)), 0.01f);

    const auto voice = std::find_if (processor->voices.begin(), processor->voices.end(),
                                     [] (const Voice& v) { return v.active && v.note == 60; });
    ASSERT_NE (voice, processor->voices.end());
    EXPECT_NEAR (voice->velocity, 0.5f, 1.0f / 127.0f);

    ASSERT_TRUE (releaseKeyboard());
    EXPECT_TRUE (eventually ([this] { return ! noteHeld (60); })) << "the release did not reach the processor";
    EXPECT_EQ (count ("#keyboard .active"), 0);
}

TEST_F (HostedPage, KnobDragAndWheelMoveTheEnginesParameterAlongTheKnobsTravel)
{
    ASSERT_NO_FATAL_FAILURE (openPage());
    const auto before = value ("filterCutoff");
    ASSERT_EQ (before, 20000.0f);
    const juce::String knob = "document.querySelector ('.knob[data-param=\"filterCutoff\"]')";

    // Drag down by 110 of the page's pixels, fewer on the screen at the fitted zoom: half of a knob's travel.
    const auto zoom = zoomFactor();
    ASSERT_TRUE (run ("const k = " + knob + "; if (! k) return false; const [x, y] = " + juce::String (kPointerPointOf)
                      + " (k, 0.5, 0.5);"
                      " const ev = (type, dy) => k.dispatchEvent (new PointerEvent (type, { bubbles: true, pointerId: 7,"
                      " button: 0, clientX: x, clientY: y + dy * " + juce::String (zoom) + " }));"
                      " ev ('pointerdown', 0); for (let dy = 10; dy <= 110; dy += 10) ev ('pointermove', dy);"
                      " ev ('pointerup', 110); return true;"));

    // The knob's travel is logarithmic over 20 Hz..20 kHz: half of it is their geometric mean.
    const auto readout = ".knob[data-param=\"filterCutoff\"] + .knob-readout-wrap .knob-readout";
    const auto travelled = [] (double share) { return 20.0 * std::pow (1000.0, share); };
    const auto dragged = travelled (0.5);
    EXPECT_TRUE (eventually ([&] { return std::abs (value ("filterCutoff") - dragged) < dragged * 2.0e-3; }))
        << "engine " << value ("filterCutoff") << " Hz after the drag, from " << before << " Hz";
    EXPECT_EQ (text (readout), juce::String (juce::roundToInt (value ("filterCutoff"))) + " Hz");

    // One wheel notch up: a hundredth of the travel.
    ASSERT_TRUE (run ("const k = " + knob + "; k.dispatchEvent (new WheelEvent ('wheel', { bubbles: true, cancelable: true,"
                      " deltaY: -100 })); return true;"));
    const auto wheeled = travelled (0.51);
    EXPECT_TRUE (eventually ([&] { return std::abs (value ("filterCutoff") - wheeled) < wheeled * 2.0e-3; }))
        << "engine " << value ("filterCutoff") << " Hz after the wheel";
    EXPECT_EQ (text (readout), juce::String (juce::roundToInt (value ("filterCutoff"))) + " Hz");
}

TEST_F (HostedPage, CableClicksSetAndClearTheirMaskBit)
{
    ASSERT_NO_FATAL_FAILURE (openPage());

    struct Case { const char* source; const char* destination; int bit; };
    const Case cases[] = {
        { "VEL", "PITCH1", patchBitIndex (kPatchVel, kPatchPitch1) },
        { "LFO1_OUT", "HPF_IN", patchBitIndex (kPatchLfo1Out, kPatchMod3) },   // a second socket of the filter's slot
        { "ENV_OUT", "VCA_IN", patchBitIndex (kPatchEnvOut, kPatchMod4) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " -> " + c.destination);
        const auto jack = [] (const char* name) { return juce::String (".jack[data-jack=\"") + name + "\"]"; };

        // The destination first works as well: the page puts the source first.
        ASSERT_TRUE (click (jack (c.destination)));
        ASSERT_TRUE (click (jack (c.source)));
        EXPECT_TRUE (eventually ([&] { return mask() == std::uint64_t { 1 } << c.bit; }))
            << "mask " << juce::String::toHexString ((juce::int64) mask());
        EXPECT_EQ (count (".jack.connected"), 2);
        EXPECT_EQ (count ("#cableLayer path"), 1);

        // A click on either end takes the cable out again.
        ASSERT_TRUE (click (jack (c.source)));
        EXPECT_TRUE (eventually ([&] { return mask() == 0; }))
            << "mask " << juce::String::toHexString ((juce::int64) mask());
        EXPECT_EQ (count (".jack.connected"), 0);
        EXPECT_EQ (count ("#cableLayer path"), 0);
    }
}

TEST_F (HostedPage, PanicButtonSilencesTheNextBlock)
{
    openEditor();
    // Without the effects' tails the voices are all there is to hear.
    for (auto* id : { "delayOn", "reverbOn", "chorusOn", "flangerOn" })
        setValue (id, 0.0f);
    ASSERT_NO_FATAL_FAILURE (waitUntilReady());

    ASSERT_TRUE (pressKey (60));
    ASSERT_TRUE (pressKey (64));   // a second pointer-down takes over: 64 sounds, 60 was released
    ASSERT_TRUE (eventually ([this] { return noteHeld (64); }));
    EXPECT_GT (peakOf (render (16)), 0.01f);

    ASSERT_TRUE (click ("#vantPanicButton"));
    ASSERT_TRUE (eventually ([this] { return processor->resetRequested.load(); })) << "Panic did not reach the processor";

    const auto after = render (1);
    EXPECT_LT (peakOf (after), 1.0e-4f);
    EXPECT_FALSE (processor->resetRequested.load()) << "the block did not take the request";
    EXPECT_TRUE (std::none_of (processor->voices.begin(), processor->voices.end(), [] (const Voice& v) { return v.active; }));
    releaseKeyboard();
}

TEST_F (HostedPage, StateRestoredBeforeOpeningShowsOnThePage)
{
    juce::MemoryBlock state;
    std::uint64_t savedMask = 0;
    float savedCutoff = 0.0f;
    onMessageThread ([&]
    {
        VantaroAudioProcessor saved;
        auto set = [&] (const char* id, float v)
        {
            auto* parameter = saved.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
        };
        set ("filterCutoff", 1234.0f);
        set ("voiceMode", 1.0f); // unison
        savedMask = patchBit (kPatchVel, kPatchPitch1) | patchBit (kPatchLfo1Out, kPatchMod3);
        saved.patchRoutingMask.store (savedMask);
        savedCutoff = saved.parameters.getRawParameterValue ("filterCutoff")->load();
        saved.getStateInformation (state);
    });

    ASSERT_NO_FATAL_FAILURE (openPageOnState (state));

    const auto readout = ".knob[data-param=\"filterCutoff\"] + .knob-readout-wrap .knob-readout";
    EXPECT_TRUE (waitFor ("(() => { const el = document.querySelector (" + jsString (readout)
                          + "); return !! el && el.textContent === " + jsString ("1.23 kHz")
                          + "; })()", kPatience))
        << "readout: " << text (readout) << ", engine " << savedCutoff;
    EXPECT_EQ (evaluate ("(() => { const b = document.querySelector ('[data-group=\"voiceMode\"] button.active');"
                         " return b ? b.dataset.value : null; })()").toString(), "unison");

    EXPECT_TRUE (waitFor ("document.querySelectorAll ('#cableLayer path').length === 2", kPatience))
        << count ("#cableLayer path") << " cables drawn";
    const auto connected = evaluate ("[...document.querySelectorAll ('.jack.connected')].map (j => j.dataset.jack).sort()");
    EXPECT_EQ (juce::JSON::toString (connected, true), R"(["LFO1_OUT", "MOD3", "PITCH1", "VEL"])");

    // The page's restore re-sends the cables and values it was given: the engine keeps what it had.
    EXPECT_EQ (mask(), savedMask);
    EXPECT_EQ (value ("filterCutoff"), savedCutoff);
    EXPECT_EQ (value ("voiceMode"), 1.0f);

    screenshot ("hosted-page-restored-state.png");
}

TEST_F (HostedPage, MenusUpdateSwitchReachesTheProcessorAndStartsACheck)
{
    ASSERT_NO_FATAL_FAILURE (openPage());
    ASSERT_TRUE (processor->updateCheckEnabled.load());
    // Opening the editor asked once; let that check end before counting.
    ASSERT_TRUE (eventually ([this] { return updateService->requestCount() > 0 && ! processor->updateCheckRunning.load(); }));
    updateService->resetCounts();

    ASSERT_TRUE (click ("#btnMenu"));
    ASSERT_TRUE (waitFor ("!! document.getElementById ('menuUpdateCheck')", kPatience)) << "the menu did not open";
    EXPECT_EQ (evaluate ("document.getElementById ('menuUpdateCheck').checked"), juce::var (true));

    ASSERT_TRUE (click ("#menuUpdateCheck"));
    EXPECT_TRUE (eventually ([this] { return ! processor->updateCheckEnabled.load(); }));
    EXPECT_EQ (updateService->requestCount(), 0);

    ASSERT_TRUE (click ("#menuUpdateCheck"));
    EXPECT_TRUE (eventually ([this] { return processor->updateCheckEnabled.load(); }));
    EXPECT_TRUE (eventually ([] { return updateService->requestCount() == 1; })) << "switching on started no check";
    EXPECT_EQ (updateService->requestedPaths().joinIntoString (","), "/api/version.php?product=Vantaro");
}

TEST_F (HostedPage, UpdateFoundByTheCheckIsAnnouncedOnThePage)
{
    const ScopedUpdateOffer offer ("0.2.0");
    ASSERT_NO_FATAL_FAILURE (openPage()); // opening the editor starts the check
    EXPECT_TRUE (eventually ([this] { return processor->getAvailableUpdate() == "0.2.0"; })) << "the check found nothing";

    // The page asks 2.5 s after its start-up.
    ASSERT_TRUE (waitFor ("!! document.getElementById ('update-toast')", 8s)) << "no update notice";
    EXPECT_EQ (evaluate ("[...document.querySelectorAll ('#update-toast > div')].map (d => d.textContent).join ('|')").toString(),
               "Vantaro 0.2.0 is beschikbaar|Je gebruikt nu " JucePlugin_VersionString ".|click to dismiss");
    EXPECT_EQ (count ("#update-toast"), 1);

    ASSERT_TRUE (click ("#btnMenu"));
    ASSERT_TRUE (waitFor ("!! document.getElementById ('menuUpdateNotice')", kPatience)) << "the menu did not open";
    EXPECT_EQ (text ("#menuUpdateNotice"), "Vantaro 0.2.0 is beschikbaar.");
    EXPECT_EQ (evaluate ("document.getElementById ('menuUpdateCheck').checked"), juce::var (true));

    // A click dismisses the notice.
    ASSERT_TRUE (click ("#closeMenuOverlay"));
    ASSERT_TRUE (click ("#update-toast"));
    EXPECT_TRUE (waitFor ("! document.getElementById ('update-toast')", kPatience));
}

TEST_F (HostedPage, PresetLoadsReachTheEnginesParameters)
{
    ASSERT_NO_FATAL_FAILURE (openPage());

    // Expected values: the factory table's, as native values (choice indices, switch 0/1).
    struct Expected { const char* id; float value; };
    const auto expectAll = [this] (const juce::String& name, std::initializer_list<Expected> values)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (waitFor ("document.getElementById ('presetName').textContent === " + jsString (name), kPatience))
            << "the page shows " << text ("#presetName");
        for (const auto& e : values)
            EXPECT_TRUE (eventually ([&] { return std::abs (value (e.id) - e.value) <= std::abs (e.value) * 1.0e-4f + 1.0e-4f; }, kPatience))
                << e.id << ": engine " << value (e.id) << ", preset " << e.value;
    };

    ASSERT_TRUE (choosePresetFromList ("Deep Sub"));
    expectAll ("Deep Sub", { { "filterCutoff", 400.0f }, { "osc1Wave", 2.0f }, { "osc1Octave", -1.0f }, { "mixSub", 6.0f },
                             { "voiceMode", 2.0f }, { "envSustain", 8.5f }, { "distOn", 0.0f }, { "reverbOn", 0.0f } });

    ASSERT_TRUE (click ("#presetNext"));
    expectAll ("Dirty Sub", { { "filterCutoff", 600.0f }, { "distOn", 1.0f }, { "distType", 1.0f }, { "distDrive", 5.5f },
                              { "mixSub", 5.0f } });

    ASSERT_TRUE (click ("#presetPrev"));
    expectAll ("Deep Sub", { { "filterCutoff", 400.0f }, { "distOn", 0.0f }, { "distDrive", 0.0f } });
}

TEST_F (HostedPage, BassPresetSoundsDarkerThanALead)
{
    ASSERT_NO_FATAL_FAILURE (openPage());

    const auto heldCentroid = [this] (const juce::String& preset, float cutoff)
    {
        SCOPED_TRACE (preset);
        EXPECT_TRUE (choosePresetFromList (preset));
        EXPECT_TRUE (eventually ([&] { return std::abs (value ("filterCutoff") - cutoff) < 0.5f; }, kPatience))
            << "the preset did not reach the engine";
        // What is left of the previous sound is stopped and let fade.
        EXPECT_TRUE (click ("#vantPanicButton"));
        eventually ([this] { return processor->resetRequested.load(); }, kPatience);
        render (200);

        EXPECT_TRUE (pressKey (48));
        EXPECT_TRUE (eventually ([this] { return noteHeld (48); }));
        const auto held = render (100); // about a second
        EXPECT_TRUE (releaseKeyboard());
        EXPECT_GT (peakOf (held), 0.01f);
        return spectralCentroid (held);
    };

    const auto bass = heldCentroid ("Deep Sub", 400.0f);
    const auto lead = heldCentroid ("Screamer Lead", 3500.0f);
    std::printf ("held C3: Deep Sub centroid %.0f Hz, Screamer Lead %.0f Hz\n", bass, lead);
    EXPECT_GT (bass, 0.0);
    EXPECT_LT (bass * 3.0, lead);
}

TEST_F (HostedPage, ShiftWheelOfTheRealMouseMovesAKnobByItsFineNotch)
{
    ASSERT_NO_FATAL_FAILURE (openPage());

    // WebKitGTK turns Shift + wheel into a sideways scroll: the page must still read it as the fine notch.
    struct Case { const char* id; bool up; bool shift; float expected; };
    const Case cases[] = {
        { "filterCutoff", false, true, 20.0f * std::pow (1000.0f, 0.998f) },   // 0.2 % of the travel
        { "masterTune", true, true, 1.0f },                                    // invisible at 0.2 %: one semitone
        { "masterVolume", false, true, -0.06f },
        { "osc1Spread", true, false, 16.0f },                                  // a plain notch: 1 %
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ASSERT_TRUE (pointAt (".knob[data-param=\"" + juce::String (c.id) + "\"]")) << "the pointer is not on the knob";
        const juce::String button = c.up ? "4" : "5";
        ASSERT_TRUE (xdotool (c.shift ? "keydown shift click " + button + " keyup shift" : "click " + button));
        EXPECT_TRUE (eventually ([&] { return std::abs (value (c.id) - c.expected) <= std::abs (c.expected) * 1.0e-4f + 1.0e-4f; }, kPatience))
            << "engine " << value (c.id) << ", expected " << c.expected;
    }
}

TEST_F (HostedPage, QuickFlickOfTheRealPointerOnTheTempoFieldCountsByItsDistance)
{
    ASSERT_NO_FATAL_FAILURE (openPage());
    ASSERT_EQ (value ("bpm"), 120.0f);
    ASSERT_TRUE (pointAt ("#bpmDisplay"));
    ASSERT_TRUE (run ("window.__flick = []; for (const type of ['pointerdown', 'pointermove', 'pointerup'])"
                      " window.addEventListener (type, (e) => window.__flick.push ([e.type, e.clientY]), true); return true;"));

    // The whole drag in one move: its first move lies far outside the 26 px field.
    ASSERT_TRUE (xdotool ("mousedown 1"));
    ASSERT_TRUE (xdotool ("mousemove_relative -- 0 -60"));
    ASSERT_TRUE (xdotool ("mouseup 1"));
    ASSERT_TRUE (waitFor ("window.__flick.some (([type]) => type === 'pointerup')", kPatience));

    // Half a BPM per pixel of the page: the move as the page saw it, in screen pixels, over the zoom.
    const auto seen = evaluate ("window.__flick.filter (([type]) => type !== 'pointerup').map (([, y]) => y)");
    ASSERT_TRUE (seen.isArray() && seen.size() >= 2) << juce::JSON::toString (evaluate ("window.__flick"), true);
    const auto dy = ((double) seen[0] - (double) seen[seen.size() - 1]) / zoomFactor();
    ASSERT_GT (dy, 40.0);
    const auto expected = (float) std::floor (120.0 + dy * 0.5 + 0.5);
    EXPECT_TRUE (eventually ([&] { return value ("bpm") == expected; }, kPatience)) << "engine " << value ("bpm") << " BPM, expected " << expected;
    EXPECT_EQ (evaluate ("document.getElementById ('bpmDisplay').value").toString(), juce::String ((int) expected));
}

TEST_F (HostedPage, NoteHeldByTheRealPointerAndAComputerKeySoundsOnceUntilTheLastLetsGo)
{
    // Only the standalone program's page plays the computer keys.
    openEditor (juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_NO_FATAL_FAILURE (waitUntilReady());

    // A click gives the page the keys, as for a user.
    ASSERT_TRUE (pointAt (".brand-logo") && xdotool ("click 1"));
    ASSERT_TRUE (waitFor ("document.hasFocus()", kPatience)) << "the click gave the web view no keyboard focus";

    // The input events the page has seen since the step before, as DOM event types.
    ASSERT_TRUE (run ("window.__seen = []; for (const t of ['keydown', 'keyup', 'pointerdown', 'pointerup'])"
                      " window.addEventListener (t, () => window.__seen.push (t), true); return true;"));
    const auto domEventOf = [] (const char* step) -> juce::String
    {
        const juce::String s (step);
        return s == "keydown z" ? "keydown" : s == "keyup z" ? "keyup" : s == "mousedown 1" ? "pointerdown" : "pointerup";
    };

    NoteCounter counter (60);   // "z" plays 60
    onMessageThread ([&] { processor->keyboardState.addListener (&counter); });
    const auto gateOf60 = [this]
    {
        render (2);
        return std::any_of (processor->voices.begin(), processor->voices.end(), [] (const Voice& v) { return v.active && v.gate && v.note == 60; });
    };

    // Each order of taking and letting go: the second holder's press and the first one's release send
    // nothing, and the note sounds on until the last release.
    const char* const orders[][4] = {
        { "keydown z", "mousedown 1", "keyup z", "mouseup 1" },
        { "mousedown 1", "keydown z", "mouseup 1", "keyup z" },
    };
    for (const auto& steps : orders)
    {
        SCOPED_TRACE (steps[0]);
        counter.ons = 0;
        counter.offs = 0;
        ASSERT_TRUE (pointAt ("#keyboard [data-note=\"60\"]", 0.85));
        ASSERT_TRUE (run ("window.__seen.length = 0; return true;"));

        ASSERT_TRUE (xdotool (steps[0]));
        ASSERT_TRUE (eventually ([this] { return noteHeld (60); })) << "the first holder's press did not reach the processor";
        ASSERT_TRUE (xdotool (steps[1]));
        ASSERT_TRUE (xdotool (steps[2]));
        // Once the page has seen the third step's event, what it sent on the second and third has gone
        // out before a native call made now, and has reached the processor when that call is answered.
        ASSERT_TRUE (waitFor ("window.__seen.includes (" + jsString (domEventOf (steps[2])) + ")", kPatience))
            << "the page did not see " << steps[2];
        callNative ("isStandalone");
        onMessageThread ([] {});
        EXPECT_TRUE (noteHeld (60));
        EXPECT_TRUE (gateOf60()) << "the note stopped while the other holder still holds it";
        EXPECT_EQ (count ("#keyboard .active[data-note=\"60\"]"), 1);
        EXPECT_EQ (counter.ons.load(), 1);
        EXPECT_EQ (counter.offs.load(), 0);

        ASSERT_TRUE (xdotool (steps[3]));
        EXPECT_TRUE (eventually ([this] { return ! noteHeld (60); })) << "the last release did not reach the processor";
        EXPECT_FALSE (gateOf60());
        EXPECT_EQ (count ("#keyboard .active"), 0);
        EXPECT_EQ (counter.ons.load(), 1);
        EXPECT_EQ (counter.offs.load(), 1);
    }
    onMessageThread ([&] { processor->keyboardState.removeListener (&counter); });
}

TEST_F (HostedPage, RealPressOnAKeyPlaysTheVelocityOfWhereItStrikesTheKeyAtEveryZoom)
{
    ASSERT_NO_FATAL_FAILURE (openPageAt1600x1200());
    if (! screenHoldsTheEditor())
        GTEST_SKIP() << "the real pointer needs a screen of at least 1600 x 1200 (run_webview_tests.sh makes one)";
    // The editor is 1200 px tall: the page fits itself into it at 80 %.
    ASSERT_EQ (zoomLevel(), 80);

    struct Case { int zoom; int note; double share; };
    const Case cases[] = {
        { 80, 60, 0.85 },
        { 80, 61, 0.6 },    // a black key, measured on its own height
        { 60, 64, 0.5 },
        { 120, 60, 0.7 },   // taller than the window: scrolled down to the keys
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " %, note " + juce::String (c.note) + " at " + juce::String (c.share));
        ASSERT_TRUE (chooseZoom (c.zoom));
        ASSERT_TRUE (run ("window.scrollTo (0, document.documentElement.scrollHeight); return true;"));
        ASSERT_TRUE (pointAt ("#keyboard [data-note=\"" + juce::String (c.note) + "\"]", c.share)) << "the pointer is not on the key";

        ASSERT_TRUE (xdotool ("mousedown 1"));
        ASSERT_TRUE (eventually ([&] { return noteHeld (c.note); })) << "the press did not reach the processor";
        render (1);
        const auto voice = std::find_if (processor->voices.begin(), processor->voices.end(),
                                         [&] (const Voice& v) { return v.active && v.gate && v.note == c.note; });
        ASSERT_NE (voice, processor->voices.end());
        EXPECT_NEAR (voice->velocity, c.share, 0.015);
        ASSERT_TRUE (xdotool ("mouseup 1"));
        EXPECT_TRUE (eventually ([&] { return ! noteHeld (c.note); }));
        render (1);   // the release lands before the next press, which would otherwise glide (mono)
    }
}

TEST_F (HostedPage, RealPointerOnTheXYPadSetsItsTargetsWhereItPoints)
{
    ASSERT_NO_FATAL_FAILURE (openPageAt1600x1200());
    if (! screenHoldsTheEditor())
        GTEST_SKIP() << "the real pointer needs a screen of at least 1600 x 1200 (run_webview_tests.sh makes one)";
    ASSERT_EQ (zoomLevel(), 80);

    // X drives chorus depth and Y flanger depth, both 0..1 along their knobs' linear travel. Points are
    // shares of the pad's width from the left and of its height from the top; a drag ends at the second.
    struct Case { int zoom; double pressX, pressY, dragX, dragY; };
    const Case cases[] = {
        { 80, 0.25, 0.25, 0.8, 0.6 },
        { 60, 0.6, 0.3, 0.15, 0.9 },
    };
    const auto reaches = [this] (double x, double y)
    {
        return eventually ([&] { return std::abs (value ("chorusDepth") - x) < 0.01 && std::abs (value ("flangerDepth") - (1.0 - y)) < 0.01; }, kPatience);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " %");
        ASSERT_TRUE (chooseZoom (c.zoom));
        ASSERT_TRUE (moveTo ("#modFxXY", c.pressX, c.pressY));
        ASSERT_TRUE (xdotool ("mousedown 1"));
        EXPECT_TRUE (reaches (c.pressX, c.pressY)) << "engine X " << value ("chorusDepth") << ", Y " << value ("flangerDepth");
        ASSERT_TRUE (moveTo ("#modFxXY", c.dragX, c.dragY));
        EXPECT_TRUE (reaches (c.dragX, c.dragY)) << "engine X " << value ("chorusDepth") << ", Y " << value ("flangerDepth");
        ASSERT_TRUE (xdotool ("mouseup 1"));
    }
}

TEST_F (HostedPage, GraphNodesDraggedByTheRealPointerFollowIt)
{
    ASSERT_NO_FATAL_FAILURE (openPageAt1600x1200());
    if (! screenHoldsTheEditor())
        GTEST_SKIP() << "the real pointer needs a screen of at least 1600 x 1200 (run_webview_tests.sh makes one)";
    ASSERT_EQ (zoomLevel(), 80);

    // Across the graph's whole width lie log2 (1000) octaves; half its height is 24 dB of gain on the EQ
    // and the whole resonance range on the distortion filter.
    struct Case { const char* graph; const char* node; const char* freq; const char* vertical; double halfHeight; };
    const Case cases[] = {
        { "#eqGraph", "#eqGraph .eq-node.band-1", "eqLowMidFreq", "eqLowMidGain", 24.0 },
        { "#distFilterGraph", "#distFilterGraph .dist-filter-node", "distFilterFreq", "distFilterRes", 10.0 },
    };
    constexpr int right = 60, up = 30;   // screen pixels
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.node);
        const auto size = evaluate ("(() => { const r = document.querySelector (" + jsString (juce::String (c.graph) + " svg")
                                    + ").getBoundingClientRect(); return [r.width, r.height]; })()");
        ASSERT_TRUE (size.isArray());
        const auto zoom = zoomFactor();
        const auto width = (double) size[0] * zoom, height = (double) size[1] * zoom;
        const auto startFreq = value (c.freq), startVertical = value (c.vertical);

        ASSERT_TRUE (pointAt (juce::String (c.node) + " .eq-node-dot")) << "the pointer is not on the node";
        ASSERT_TRUE (xdotool ("mousedown 1"));
        ASSERT_TRUE (xdotool ("mousemove_relative -- " + juce::String (right) + " " + juce::String (-up)));
        ASSERT_TRUE (xdotool ("mouseup 1"));

        const auto freq = startFreq * std::pow (2.0, right / width * std::log2 (1000.0));
        const auto vertical = startVertical + up / (height / 2.0) * c.halfHeight;
        EXPECT_TRUE (eventually ([&] { return std::abs (value (c.freq) - freq) < juce::jmax (0.6, freq * 1.0e-4)
                                           && std::abs (value (c.vertical) - vertical) < 0.01; }, kPatience))
            << c.freq << " " << value (c.freq) << ", expected " << freq << "; "
            << c.vertical << " " << value (c.vertical) << ", expected " << vertical;
    }
}

// The layout rules the browser tests hold the page to (nothing wraps, is clipped, leaves its panel or
// overlaps another control) hold in WebKit's layout as well, at every level of the page's zoom.
TEST_F (HostedPage, LayoutRulesOfTheBrowserTestsHoldInTheWebViewAtEveryZoom)
{
    const auto rules = juce::File (VANTARO_LAYOUT_RULES_FILE).loadFileAsString();
    ASSERT_TRUE (rules.contains ("faults")) << "no layout rules at " << VANTARO_LAYOUT_RULES_FILE;

    ASSERT_NO_FATAL_FAILURE (openPage());
    ASSERT_TRUE (waitFor ("document.fonts.status === 'loaded'")) << "the page's fonts did not load";

    for (const int zoom : { 60, 80, 100, 120 })
    {
        SCOPED_TRACE (juce::String (zoom) + " %");
        ASSERT_TRUE (chooseZoom (zoom));
        // WebKit carries a zoom change into the lengths of running transitions (a section switch's dot
        // slides for a moment): measure the laid-out page once they are over.
        ASSERT_TRUE (waitFor ("! document.getAnimations().some ((a) => a instanceof CSSTransition)", 5s));
        const auto faults = evaluate ("(" + rules + ")()");
        ASSERT_TRUE (faults.isArray());
        juce::StringArray found;
        for (const auto& fault : *faults.getArray())
            found.add (fault.toString());
        EXPECT_TRUE (found.isEmpty()) << found.joinIntoString ("\n");
    }
}

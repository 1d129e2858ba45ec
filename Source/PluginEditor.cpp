/*
 * Shows the page in a web view that fills the editor and ties its controls to the processor's
 * parameters. For each listed ID a relay is created first, its options go into the web view's
 * construction, and an attachment then joins the relay to the parameter with that ID. The page's
 * files and its native function calls are served through callbacks registered in those same
 * options. In the standalone program the keyboard focus is steered to the web view.
 */
#include "PluginEditor.h"

#include "BridgeParameterIds.h"
#include "HostWindowFocus.h"
#include "NativeFunctions.h"
#include "ResourceProvider.h"
#include "Settings.h"

namespace
{
    constexpr int kPreferredWidth = 1600;
    constexpr int kPreferredHeight = 1390;

    // JUCE gives the keyboard focus only to a showing component, and the editor shows only after its
    // constructor: ask again shortly until it is on screen (or give up after a few seconds).
    void grabFocusOnceShowing (juce::Component& component, int attemptsLeft)
    {
        // The timer can fire after the editor is gone, so the callback holds a SafePointer, which
        // turns null when the component is deleted.
        juce::Timer::callAfterDelay (20, [safe = juce::Component::SafePointer<juce::Component> (&component), attemptsLeft]
        {
            if (safe == nullptr)
                return;

            if (safe->isShowing())
                safe->grabKeyboardFocus();
            else if (attemptsLeft > 0)
                grabFocusOnceShowing (*safe, attemptsLeft - 1);
        });
    }

    template <typename Relay>
    std::vector<std::unique_ptr<Relay>> createRelays (const juce::StringArray& ids)
    {
        std::vector<std::unique_ptr<Relay>> relays;
        relays.reserve ((size_t) ids.size());
        for (const auto& id : ids)
            relays.push_back (std::make_unique<Relay> (id));
        return relays;
    }

    // Pairs by index: relay i must have been created from ids[i], so pass the same list that
    // createRelays was given.
    template <typename Attachment, typename Relay>
    void attach (std::vector<std::unique_ptr<Attachment>>& attachments, const juce::StringArray& ids,
                 const std::vector<std::unique_ptr<Relay>>& relays, juce::AudioProcessorValueTreeState& parameters)
    {
        attachments.reserve ((size_t) ids.size());
        for (int i = 0; i < ids.size(); ++i)
        {
            auto* parameter = parameters.getParameter (ids[i]);
            jassert (parameter != nullptr); // the ID lists and the catalogue change together
            attachments.push_back (std::make_unique<Attachment> (*parameter, *relays[(size_t) i], nullptr));
        }
    }
}

VantaroAudioProcessorEditor::VantaroAudioProcessorEditor (VantaroAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      sliderRelays (createSliderRelays()),
      comboBoxRelays (createComboBoxRelays()),
      toggleRelays (createToggleRelays()),
      webView (createWebViewOptions())
{
    // Attached before the page is loaded below, so its controls have their parameters behind them
    // from its first request.
    attach (sliderAttachments, vant::sliderParamIds, sliderRelays, processorRef.parameters);
    attach (comboBoxAttachments, vant::comboParamIds, comboBoxRelays, processorRef.parameters);
    attach (toggleAttachments, vant::toggleParamIds, toggleRelays, processorRef.parameters);

    processorRef.startUpdateCheck();

    addAndMakeVisible (webView);
    webView.goToURL (juce::WebBrowserComponent::getResourceProviderRoot());

    // The standalone program plays from the computer keyboard at once; a host keeps its own focus.
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        // Tries run from 250 left down to 0, which is 251 tries 20 ms apart, or about five
        // seconds.
        grabFocusOnceShowing (webView, 250);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    const auto size = initialSize (userArea);
    setSize (size.getWidth(), size.getHeight());
    setResizable (true, true);
}

VantaroAudioProcessorEditor::~VantaroAudioProcessorEditor()
{
    // Also runs inside a host, where the listener was never added; removing an unregistered one
    // does nothing.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void VantaroAudioProcessorEditor::globalFocusChanged (juce::Component* focused)
{
    // Reacts only when the editor or a component around it gets the focus. The web view is
    // neither, so the grab below does not trigger another one.
    if (focused != nullptr && (focused == this || focused->isParentOf (this)) && webView.isShowing())
        webView.grabKeyboardFocus();
}

void VantaroAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VantaroAudioProcessorEditor::resized()
{
    webView.setBounds (0, 0, getWidth(), getHeight());
}

juce::Rectangle<int> VantaroAudioProcessorEditor::initialSize (std::optional<juce::Rectangle<int>> mainDisplayUserArea)
{
    if (! mainDisplayUserArea)
        return { kPreferredWidth, kPreferredHeight };

    // Each side is limited on its own, so the proportions may change: a 1920 x 1040 user area
    // gives 1600 x 1040.
    return { juce::jmin (kPreferredWidth, mainDisplayUserArea->getWidth()),
             juce::jmin (kPreferredHeight, mainDisplayUserArea->getHeight()) };
}

void VantaroAudioProcessorEditor::giveFocusToHostWindow()
{
    // JUCE's own focus is released first, then the native one moves. Without a peer, a native
    // handle or a parent window, only this first step happens.
    giveAwayKeyboardFocus();

    if (auto* peer = getPeer())
        if (auto* handle = peer->getNativeHandle())
            if (auto* parent = vant::platform::parentWindowOf (handle))
                vant::platform::giveKeyboardFocusTo (parent);
}

VantaroAudioProcessorEditor::SliderRelays VantaroAudioProcessorEditor::createSliderRelays()
{
    return createRelays<juce::WebSliderRelay> (vant::sliderParamIds);
}

VantaroAudioProcessorEditor::ComboBoxRelays VantaroAudioProcessorEditor::createComboBoxRelays()
{
    return createRelays<juce::WebComboBoxRelay> (vant::comboParamIds);
}

VantaroAudioProcessorEditor::ToggleRelays VantaroAudioProcessorEditor::createToggleRelays()
{
    return createRelays<juce::WebToggleButtonRelay> (vant::toggleParamIds);
}

// Runs in the constructor's initializer list while webView is being built, so it may use only
// members declared before it: the processor reference and the relays.
juce::WebBrowserComponent::Options VantaroAudioProcessorEditor::createWebViewOptions()
{
    auto options = juce::WebBrowserComponent::Options {}
                  #if JUCE_WINDOWS
                   .withBackend (juce::WebBrowserComponent::Options::Backend::webview2)
                  #endif
                   .withNativeIntegrationEnabled()
                   .withResourceProvider ([this] (const juce::String& path) { return getResource (path); },
                                          vant::settings::localResourceOrigin());

    options = vant::withNativeFunctions (options, processorRef, [this] { giveFocusToHostWindow(); });

    // withOptionsFrom returns a new Options object, so each result is assigned back; otherwise
    // that relay would be missing from the web view.
    for (auto& relay : sliderRelays)
        options = options.withOptionsFrom (*relay);
    for (auto& relay : comboBoxRelays)
        options = options.withOptionsFrom (*relay);
    for (auto& relay : toggleRelays)
        options = options.withOptionsFrom (*relay);

    return options;
}

std::optional<juce::WebBrowserComponent::Resource> VantaroAudioProcessorEditor::getResource (const juce::String& path) const
{
    return vant::getResource (path);
}

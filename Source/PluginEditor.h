#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "PluginProcessor.h"

#include <memory>
#include <optional>
#include <vector>

// The whole user interface: one web view showing the embedded page, with a relay and a parameter
// attachment per parameter and the page's native functions.
class VantaroAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::FocusChangeListener
{
public:
    explicit VantaroAudioProcessorEditor (VantaroAudioProcessor&);
    ~VantaroAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // "giveFocusToHost": the editor gives its keyboard focus away, and the host's window that holds the
    // editor's native window takes it.
    void giveFocusToHostWindow();

    // Width 1600 and height 1390, each reduced to the main display's user area where that is smaller.
    static juce::Rectangle<int> initialSize (std::optional<juce::Rectangle<int>> mainDisplayUserArea);

private:
    // Standalone: the window around the editor takes the focus for itself when the window system's focus
    // arrives after the web view was given it (a window's first focus, on a busy machine); pass it on.
    void globalFocusChanged (juce::Component* focused) override;

    using SliderRelays = std::vector<std::unique_ptr<juce::WebSliderRelay>>;
    using ComboBoxRelays = std::vector<std::unique_ptr<juce::WebComboBoxRelay>>;
    using ToggleRelays = std::vector<std::unique_ptr<juce::WebToggleButtonRelay>>;

    static SliderRelays createSliderRelays();
    static ComboBoxRelays createComboBoxRelays();
    static ToggleRelays createToggleRelays();

    juce::WebBrowserComponent::Options createWebViewOptions();
    std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path) const;

    // Declaration order matters: the web view is built from the relays' options and goes before them;
    // the attachments hold the relays and go first.
    VantaroAudioProcessor& processorRef;
    SliderRelays sliderRelays;
    ComboBoxRelays comboBoxRelays;
    ToggleRelays toggleRelays;
    juce::WebBrowserComponent webView;
    std::vector<std::unique_ptr<juce::WebSliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::WebComboBoxParameterAttachment>> comboBoxAttachments;
    std::vector<std::unique_ptr<juce::WebToggleButtonParameterAttachment>> toggleAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantaroAudioProcessorEditor)
};

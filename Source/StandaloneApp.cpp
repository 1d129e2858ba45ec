// The standalone program: JUCE's plug-in holder and standalone window around the processor, in a window
// that opens whole on the screen's user area and whose title-bar buttons answer whenever it is shown.
#include <juce_core/system/juce_TargetPlatform.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "StandaloneWindowPlacement.h"

namespace
{
    class VantaroStandaloneWindow final : public juce::StandaloneFilterWindow
    {
    public:
        using juce::StandaloneFilterWindow::StandaloneFilterWindow;

        void fitOntoItsDisplay()
        {
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            const auto* display = displays.getDisplayForRect (getBounds());

            if (display == nullptr)
                display = displays.getPrimaryDisplay();
            if (display == nullptr)
                return;

            auto frame = juce::BorderSize<int>();
            if (auto* peer = getPeer())
                if (const auto size = peer->getFrameSizeIfPresent())
                    frame = *size;

            setBounds (vant::standalone::placedWithin (getBounds(), frame, display->userArea));
        }

        // JUCE dims the buttons while it does not count the window active, and a dimmed button ignores
        // the click. With the web view's own X window holding the focus (a window of another process), no
        // component of the program may have the focus while the window is in front, so the first click on
        // the close button would be lost. A click on a shown window's button always counts.
        void activeWindowStatusChanged() override
        {
            juce::StandaloneFilterWindow::activeWindowStatusChanged();

            for (auto* button : { getCloseButton(), getMinimiseButton(), getMaximiseButton() })
                if (button != nullptr)
                    button->setEnabled (true);
        }
    };

    // JUCE's standalone application, with the window above.
    class VantaroStandaloneApp final : public juce::JUCEApplication
    {
    public:
        VantaroStandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
           #if JUCE_LINUX || JUCE_BSD
            options.folderName = "~/.config";
           #endif
            appProperties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override           { return juce::CharPointer_UTF8 (JucePlugin_Name); }
        const juce::String getApplicationVersion() override        { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override                 { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false);

            if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            {
                pluginHolder = std::move (holder);
                return;
            }

            mainWindow = std::make_unique<VantaroStandaloneWindow> (getApplicationName(),
                                                                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                                    std::move (holder));
            mainWindow->fitOntoItsDisplay();
            mainWindow->activeWindowStatusChanged();
            mainWindow->setVisible (true);
        }

        void shutdown() override
        {
            pluginHolder = nullptr;
            mainWindow = nullptr;
            appProperties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (pluginHolder != nullptr)
                pluginHolder->savePluginState();
            if (mainWindow != nullptr)
                mainWindow->pluginHolder->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (100, []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        juce::ApplicationProperties appProperties;
        std::unique_ptr<VantaroStandaloneWindow> mainWindow;
        std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    };
}

START_JUCE_APPLICATION (VantaroStandaloneApp)

#endif

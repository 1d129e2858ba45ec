// A JUCE application that runs the GoogleTest suite on a thread of its own while the message loop runs:
// the web view needs a live message thread, and it starts WebKit by re-running this program with
// "--juce-gtkwebkitfork-child", which JUCE's application entry point hands to WebKit's side.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

class WebViewTestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VantaroWebViewTests"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        arguments.push_back (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString());
        for (const auto& argument : getCommandLineParameterArray())
            arguments.push_back (argument.toStdString());

        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        int argc = (int) arguments.size();
        ::testing::InitGoogleTest (&argc, argv.data());

        runner = std::thread ([]
        {
            const int result = RUN_ALL_TESTS();
            juce::MessageManager::callAsync ([result]
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->setApplicationReturnValue (result);
                juce::JUCEApplicationBase::quit();
            });
        });
    }

    void shutdown() override
    {
        if (runner.joinable())
            runner.join();
    }

    void systemRequestedQuit() override {}

private:
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    std::thread runner;
};

// The plug-in's compile settings refuse START_JUCE_APPLICATION, so the entry point is written out.
static juce::JUCEApplicationBase* createTestApplication() { return new WebViewTestApplication(); }

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}

// A JUCE application whose work runs on a thread of its own while the message loop runs: the web view
// needs a live message thread, and it starts WebKit by re-running the program with
// "--juce-gtkwebkitfork-child", which JUCE's application entry point hands to WebKit's side. The
// work's result becomes the program's exit status.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <thread>
#include <utility>

class ThreadedApplication : public juce::JUCEApplication
{
public:
    // Given the command line's arguments (without the program's name).
    using Work = std::function<int (const juce::StringArray& arguments)>;

    // The plug-in's compile settings refuse START_JUCE_APPLICATION, so the entry point is written out.
    static int run (int argc, char* argv[], juce::String name, Work work)
    {
        applicationName() = std::move (name);
        applicationWork() = std::move (work);
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new ThreadedApplication(); };
        return juce::JUCEApplicationBase::main (argc, (const char**) argv);
    }

    const juce::String getApplicationName() override { return applicationName(); }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        runner = std::thread ([arguments = getCommandLineParameterArray()]
        {
            const int result = applicationWork() (arguments);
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
    static juce::String& applicationName() { static juce::String name; return name; }
    static Work& applicationWork() { static Work work; return work; }

    std::thread runner;
};

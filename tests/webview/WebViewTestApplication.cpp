// The web-view tests' program: the GoogleTest suite runs on a thread of its own while the message loop
// runs (ThreadedApplication.h says why).
#include <gtest/gtest.h>

#include "ThreadedApplication.h"

#include <string>
#include <vector>

int main (int argc, char* argv[])
{
    return ThreadedApplication::run (argc, argv, "VantaroWebViewTests", [] (const juce::StringArray& commandLine)
    {
        std::vector<std::string> arguments { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString() };
        for (const auto& argument : commandLine)
            arguments.push_back (argument.toStdString());

        std::vector<char*> pointers;
        for (auto& argument : arguments)
            pointers.push_back (argument.data());
        pointers.push_back (nullptr);

        int count = (int) arguments.size();
        ::testing::InitGoogleTest (&count, pointers.data());
        return RUN_ALL_TESTS();
    });
}

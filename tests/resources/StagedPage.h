#pragma once

#include <juce_core/juce_core.h>

#include <map>

// The page folder as the build staged it for the resource generator (WebUI/ plus JUCE's scripts).
namespace vant::test
{
    inline juce::File stagedPageFolder()
    {
        return juce::File (VANTARO_TEST_WEBUI_STAGE);
    }

    // Relative path ("img/logo.png") of every staged file, keyed by its file name.
    inline std::map<juce::String, juce::String> stagedPathsByFileName()
    {
        std::map<juce::String, juce::String> paths;
        const auto root = stagedPageFolder();

        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
            paths[entry.getFile().getFileName()] = entry.getFile().getRelativePathFrom (root);

        return paths;
    }

    inline juce::MemoryBlock stagedBytes (const juce::String& relativePath)
    {
        juce::MemoryBlock bytes;
        stagedPageFolder().getChildFile (relativePath).loadFileAsData (bytes);
        return bytes;
    }
}

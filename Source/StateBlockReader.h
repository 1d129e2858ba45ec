#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reading a plug-in state block: JUCE's binary XML framing around the XML of the parameter tree.
namespace vant
{
    // What a restore takes from a block, and nothing more: the root's two attributes and, for each parameter
    // that a child of the root names by its "id", the "value" text of the last such child.
    struct StoredState
    {
        std::optional<std::string> patchRoutingMask, updateCheck;
        std::vector<std::optional<std::string>> parameterValues; // by parameter index
    };

    // Reads a block as getXmlFromBinary frames it (the magic number, a positive length, the text cut to the
    // bytes present and ending at a 0 byte) with expat, a parser made for untrusted input: one pass, no
    // recursion, nothing decoded that the block's shape does not use. Nothing comes back for a block that is
    // not well-formed UTF-8 XML, declares a document type, nests deeper than the processor ever would by far,
    // or whose root tag is not rootTag (letters compared without regard to case). parameterIndex maps a
    // child's "id" to 0..numParameters-1, or to -1 for an ID no parameter has.
    std::optional<StoredState> readStateBlock (const void* data, int sizeInBytes, const juce::String& rootTag,
                                               int numParameters, const std::function<int (const char* id)>& parameterIndex);
} // namespace vant

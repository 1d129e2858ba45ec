/*
 * Takes stored settings out of a binary state block: it checks the 8-byte header, cuts the text to
 * its real length and feeds it to expat in one call. Expat's callbacks reach one Reading through
 * the user-data pointer; it tracks the depth and collects attributes from the root and its direct
 * children. Anything it refuses stops the parse, so XML_Parse does not report success and what was
 * collected until then is dropped.
 */
#include "StateBlockReader.h"

#include <expat.h>

#include <cstring>
#include <memory>

namespace vant
{
namespace
{
    constexpr juce::uint32 kBlockMagic = 0x21324356; // "VC2!": JUCE's binary XML block

    // The processor writes a root and its children; JUCE's parser refused documents deeper than this as well.
    constexpr int kDeepestNesting = 256;

    // The value of the first attribute of that name in expat's list of name and value pairs, or null.
    const char* attribute (const char** attributes, const char* name)
    {
        // Names sit at even positions with their values right after, hence the step of two; the
        // match is case-sensitive, unlike the root tag's.
        for (; attributes[0] != nullptr; attributes += 2)
            if (std::strcmp (attributes[0], name) == 0)
                return attributes[1];
        return nullptr;
    }

    struct Reading
    {
        XML_Parser parser;
        const juce::String& rootTag;
        const std::function<int (const char*)>& parameterIndex;
        StoredState state;
        int depth = 0;

        // XML_FALSE makes the stop final rather than a pause that could be resumed.
        void refuse() { XML_StopParser (parser, XML_FALSE); }

        void startElement (const char* name, const char** attributes)
        {
            // The root counts as 1, so level 256 still passes and level 257 is refused.
            if (++depth > kDeepestNesting)
                return refuse();

            if (depth == 1)
            {
                if (! juce::String::fromUTF8 (name).equalsIgnoreCase (rootTag))
                    return refuse();
                if (const auto* mask = attribute (attributes, "patchRoutingMask"))
                    state.patchRoutingMask = mask;
                if (const auto* update = attribute (attributes, "updateCheck"))
                    state.updateCheck = update;
            }
            else if (depth == 2)
            {
                // The child's tag name is not looked at. An unknown id is skipped without failing
                // the block, and deeper elements only count towards the depth.
                const auto* id = attribute (attributes, "id");
                const int index = id != nullptr ? parameterIndex (id) : -1;
                if (index < 0 || index >= (int) state.parameterValues.size())
                    return;

                // A repeated id overwrites: "0.5" followed by a child without "value" leaves the
                // parameter with no value.
                auto& value = state.parameterValues[(size_t) index];
                if (const auto* text = attribute (attributes, "value"))
                    value = text;
                else
                    value.reset();
            }
        }

        static void XMLCALL onStart (void* self, const XML_Char* name, const XML_Char** attributes)
        {
            static_cast<Reading*> (self)->startElement (name, attributes);
        }

        // Brings the depth back to 1 after each child, so its next sibling is read at 2 again.
        static void XMLCALL onEnd (void* self, const XML_Char*) { --static_cast<Reading*> (self)->depth; }

        // The processor never writes a document type; its entities are what can expand without end.
        static void XMLCALL onDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<Reading*> (self)->refuse();
        }

        static void XMLCALL onEntityDeclaration (void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                                 const XML_Char*, const XML_Char*, const XML_Char*)
        {
            static_cast<Reading*> (self)->refuse();
        }
    };

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
    };
} // namespace

std::optional<StoredState> readStateBlock (const void* data, int sizeInBytes, const juce::String& rootTag,
                                           int numParameters, const std::function<int (const char* id)>& parameterIndex)
{
    // Four bytes of magic and four of length must be followed by at least one byte of text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kBlockMagic)
        return std::nullopt;

    // A stored length above 0x7fffffff turns negative in the cast and is refused with zero.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return std::nullopt;

    // JUCE read the text as a string, which ends at the first 0 byte.
    const auto* text = static_cast<const char*> (data) + 8;
    // A 108-byte block claiming 500 bytes of text yields 100.
    const auto* end = text + juce::jmin (sizeInBytes - 8, length);
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) (end - text))))
        end = zero;

    // The text is UTF-8 whatever its declaration says, as it always was.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return std::nullopt;

    Reading reading { parser.get(), rootTag, parameterIndex, {} };
    // Must come before the parse, as startElement checks each index against this size.
    reading.state.parameterValues.resize ((size_t) numParameters);

    XML_SetUserData (parser.get(), &reading);
    XML_SetElementHandler (parser.get(), Reading::onStart, Reading::onEnd);
    XML_SetStartDoctypeDeclHandler (parser.get(), Reading::onDoctype);
    XML_SetEntityDeclHandler (parser.get(), Reading::onEntityDeclaration);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_TRUE marks the text as complete, so a document cut off midway, or an empty one, fails
    // here.
    if (XML_Parse (parser.get(), text, (int) (end - text), XML_TRUE) != XML_STATUS_OK)
        return std::nullopt;

    return std::move (reading.state);
}
} // namespace vant

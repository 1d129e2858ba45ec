#include "UpdateAnswer.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <string>

namespace vant
{
namespace
{
    // Follows the parse as events, keeping only the top-level "version" member: the parser itself keeps its
    // nesting on a heap stack, and every deeper level is refused here before it is entered.
    class VersionReader final : public nlohmann::json_sax<nlohmann::json>
    {
    public:
        juce::String result() const { return version.value_or (juce::String()).trim(); }

        bool null() override                                 { return value (juce::var()); }
        bool boolean (bool b) override                       { return value (juce::var (b)); }
        bool number_integer (number_integer_t n) override    { return value (juce::var ((juce::int64) n)); }
        bool number_float (number_float_t n, const string_t& text) override
        {
            // An integer too long for 64 bits arrives here; it never named a version.
            if (text.find_first_of (".eE") == string_t::npos)
                return value (juce::var());
            return value (juce::var (n));
        }
        bool number_unsigned (number_unsigned_t n) override
        {
            if (n > (number_unsigned_t) std::numeric_limits<juce::int64>::max())
                return value (juce::var());
            return value (juce::var ((juce::int64) n));
        }
        bool string (string_t& text) override
        {
            // A NUL would end the text early and could leave a version that the answer never named.
            if (text.find ('\0') != string_t::npos)
                return value (juce::var());
            return value (juce::var (juce::String::fromUTF8 (text.data(), (int) text.size())));
        }
        bool binary (binary_t&) override { return false; }

        bool start_object (std::size_t) override
        {
            if (depth == 0)
                sawObject = true;
            else
                value (juce::var());
            return ++depth <= kMaxUpdateAnswerNesting;
        }
        bool start_array (std::size_t) override
        {
            if (depth == 0)
                return false; // the answer is an object
            value (juce::var());
            return ++depth <= kMaxUpdateAnswerNesting;
        }
        bool end_object() override { --depth; return true; }
        bool end_array() override  { --depth; return true; }

        bool key (string_t& name) override
        {
            isVersionKey = depth == 1 && name == "version";
            return true;
        }

        bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

        bool isObject() const noexcept { return sawObject; }

    private:
        // Called for every value; only a member of the top-level object named "version" is kept.
        bool value (const juce::var& v)
        {
            if (depth == 0)
                return false; // a scalar as the whole answer
            if (depth == 1 && isVersionKey)
                version = v.isString() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool() ? v.toString() : juce::String();
            isVersionKey = false;
            return true;
        }

        int depth = 0;
        bool sawObject = false;
        bool isVersionKey = false;
        std::optional<juce::String> version;
    };
}

juce::String versionFromAnswer (const char* bytes, size_t size)
{
    VersionReader reader;

    try
    {
        if (! nlohmann::json::sax_parse (bytes, bytes + size, &reader) || ! reader.isObject())
            return {};
    }
    catch (const std::exception&)
    {
        return {};
    }

    return reader.result();
}
}

/*
 * Turns calls from the page into actions on the processor. A table pairs each function name with a
 * handler, and withNativeFunctions wraps every entry in a lambda that JUCE runs with the page's
 * arguments. Handlers first reduce loosely typed arguments to a valid note, velocity or patch bit,
 * and skip the action when that fails, but they still complete the call so that the page is not
 * left waiting. State is shared through the processor: its keyboard state, an atomic routing mask
 * and atomic flags.
 */
#include "NativeFunctions.h"

#include "BridgeParameterIds.h"
#include "PatchBay.h"
#include "PluginProcessor.h"

#include <cmath>
#include <limits>

namespace vant
{
namespace
{
    using Arguments = juce::Array<juce::var>;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    // JUCE numbers MIDI channels from 1, so this is the first channel, not the second.
    constexpr int kPageMidiChannel = 1;

    // Argument i, or an empty var when the page passed fewer.
    const juce::var& argument (const Arguments& args, int index)
    {
        // Static because a reference to it is returned and has to outlive the call.
        static const juce::var missing;
        return index < args.size() ? args.getReference (index) : missing;
    }

    // Converting a double outside int's range is undefined behaviour, so the value is clamped
    // first. Both int limits are exact as doubles, so 3e9 gives 2147483647.
    int saturateToInt (double value) noexcept
    {
        // NaN fails every comparison, so jlimit would pass it through to the cast.
        if (std::isnan (value))
            return 0;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), value);
    }

    // An integer as juce::var reads one (a number truncated, text parsed from its leading digits, true
    // as 1), except that a value beyond int's range saturates instead of overflowing.
    int readInt (const juce::var& value)
    {
        // 60.9 reads as 60, and -0.5 as 0.
        if (value.isDouble())
            return saturateToInt (std::trunc ((double) value));

        // Goes through int64 so that a wide integer reaches the clamp whole instead of being cut
        // to 32 bits first.
        if (value.isInt() || value.isInt64() || value.isBool())
            return saturateToInt ((double) (juce::int64) value);

        if (value.isString())
        {
            // The temporary String shares its reference-counted text with the var, which keeps the
            // characters alive while the pointer walks over them.
            auto text = value.toString().getCharPointer();
            text.incrementToEndOfWhitespace();

            // One sign at most is taken: "-12" gives -12, while "+-5" stops at the second sign and
            // gives 0.
            const bool negative = *text == '-';
            if (*text == '-' || *text == '+')
                ++text;

            // Stops at the first non-digit, so "60abc" gives 60 and text without leading digits
            // gives 0. Past 1e10 the result saturates whatever follows, so the bound ends the loop
            // early and keeps a very long number from growing to infinity.
            double magnitude = 0.0;
            for (; text.isDigit() && magnitude < 1.0e10; ++text)
                magnitude = magnitude * 10.0 + (double) (*text - '0');

            return saturateToInt (negative ? -magnitude : magnitude);
        }

        // Void, arrays and objects end here, so a missing argument cannot be told from a real 0.
        return 0;
    }

    // The velocity as the page sends it (0..1), kept inside that range; NaN reads as 0.
    float readVelocity (const juce::var& value)
    {
        // A missing velocity is a void var, which converts to 0.
        const auto velocity = (double) value;
        if (std::isnan (velocity))
            return 0.0f;
        // Clamped as a double, before narrowing, so infinity becomes 1.
        return (float) juce::jlimit (0.0, 1.0, velocity);
    }

    // Accepts 0..127. Because readInt saturates, a huge number fails here instead of wrapping
    // round to some valid note.
    bool isMidiNote (int note) noexcept { return juce::isPositiveAndBelow (note, 128); }

    // Goes through the keyboard state, which notifies its listeners during the call; PageNoteQueue
    // listens there and queues the key for the audio thread.
    void noteOn (VantaroAudioProcessor& processor, const Arguments& args, const Completion& complete)
    {
        const auto velocity = readVelocity (argument (args, 1));
        const auto note = readInt (argument (args, 0));

        if (isMidiNote (note))
            processor.keyboardState.noteOn (kPageMidiChannel, note, velocity);

        // Also reached for a rejected note, since the page's promise settles only when the
        // completion runs.
        complete ({});
    }

    // The keyboard state passes on a note-off only for a key that its record shows as down.
    void noteOff (VantaroAudioProcessor& processor, const Arguments& args, const Completion& complete)
    {
        const auto note = readInt (argument (args, 0));

        if (isMidiNote (note))
            processor.keyboardState.noteOff (kPageMidiChannel, note, 0.0f);

        complete ({});
    }

    // The pair's bit, or 0 when either name is in no table.
    std::uint64_t patchPairBit (const Arguments& args)
    {
        int source = 0, slot = 0;

        if (! patchSourceFromName (argument (args, 0).toString(), source))
            return 0;
        if (! patchDestinationFromName (argument (args, 1).toString(), slot))
            return 0;

        // Callers test the result against 0, so that value is reserved for an unknown pair.
        return patchBit (source, slot);
    }

    void patchConnect (VantaroAudioProcessor& processor, const Arguments& args, const Completion& complete)
    {
        // An atomic OR changes this one bit without losing a simultaneous change to another.
        // Connecting a pair twice has no further effect.
        if (const auto bit = patchPairBit (args))
            processor.patchRoutingMask.fetch_or (bit);

        complete ({});
    }

    void patchDisconnect (VantaroAudioProcessor& processor, const Arguments& args, const Completion& complete)
    {
        // The inverted bit keeps every other connection; a pair that is not connected stays so.
        if (const auto bit = patchPairBit (args))
            processor.patchRoutingMask.fetch_and (~bit);

        complete ({});
    }

    void patchClear (VantaroAudioProcessor& processor, const Arguments&, const Completion& complete)
    {
        processor.patchRoutingMask.store (0);
        complete ({});
    }

    // Only raises a flag, so the reply means that the reset was requested, not that it has been
    // done.
    void panic (VantaroAudioProcessor& processor, const Arguments&, const Completion& complete)
    {
        processor.resetRequested.store (true);
        complete ({});
    }

    void isStandalone (VantaroAudioProcessor& processor, const Arguments&, const Completion& complete)
    {
        complete (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone);
    }

    void getAllParams (VantaroAudioProcessor& processor, const Arguments&, const Completion& complete)
    {
        auto* values = new juce::DynamicObject();
        // The var takes shared ownership of the object at once; the raw pointer is valid as long
        // as the reply holds it.
        const juce::var reply (values);

        // A null cast, from an unknown ID or another parameter kind, leaves the ID out of the
        // reply. Values are in the parameter's own range, not normalised to 0..1.
        for (const auto& id : sliderParamIds)
            if (auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (id)))
                values->setProperty (id, (double) p->get());

        // Sends the index: filterMode 1 stands for "Bandpass".
        for (const auto& id : comboParamIds)
            if (auto* p = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id)))
                values->setProperty (id, p->getIndex());

        for (const auto& id : toggleParamIds)
            if (auto* p = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (id)))
                values->setProperty (id, p->get());

        complete (reply);
    }

    void getPatchConnections (VantaroAudioProcessor& processor, const Arguments&, const Completion& complete)
    {
        // Read once, so the whole reply describes one moment even if the mask changes during the
        // loops.
        const auto mask = processor.patchRoutingMask.load();
        juce::Array<juce::var> connections;

        for (int source = 0; source < kNumPatchSources; ++source)
            for (int slot = 0; slot < kNumPatchDestinations; ++slot)
                if ((mask & patchBit (source, slot)) != 0)
                    connections.add (juce::Array<juce::var> { juce::var (patchSourceName (source)),
                                                              juce::var (patchDestinationName (slot)) });

        complete (connections);
    }

    void getViewState (VantaroAudioProcessor& processor, const Arguments&, const Completion& complete)
    {
        complete (makeViewState (processor));
    }

    // Without an argument this only reports the switch; with one it sets the switch first.
    void setUpdateCheck (VantaroAudioProcessor& processor, const Arguments& args, const Completion& complete)
    {
        if (! args.isEmpty())
        {
            const bool enabled = (bool) args.getReference (0);
            // Stored before the check starts, so that a check reading the switch finds it on.
            processor.updateCheckEnabled.store (enabled);

            if (enabled)
                processor.startUpdateCheck();
        }

        complete (processor.updateCheckEnabled.load());
    }

    using Handler = void (*) (VantaroAudioProcessor&, const Arguments&, const Completion&);

    // In registration order. "giveFocusToHost" has no handler here: it works on the editor.
    constexpr struct { const char* name; Handler handler; } kFunctions[] = {
        { "noteOn", noteOn },
        { "noteOff", noteOff },
        { "patchConnect", patchConnect },
        { "patchDisconnect", patchDisconnect },
        { "patchClear", patchClear },
        { "panic", panic },
        { "giveFocusToHost", nullptr },
        { "isStandalone", isStandalone },
        { "getAllParams", getAllParams },
        { "getPatchConnections", getPatchConnections },
        { "getViewState", getViewState },
        { "setUpdateCheck", setUpdateCheck },
    };
}

juce::var makeViewState (VantaroAudioProcessor& processor)
{
    auto* state = new juce::DynamicObject();
    const juce::var reply (state);

    state->setProperty ("version", juce::String (JucePlugin_VersionString));
    state->setProperty ("updateCheck", processor.updateCheckEnabled.load());
    state->setProperty ("update", processor.getAvailableUpdate());

    return reply;
}

// The returned options hold a reference to the processor, which must therefore outlive any web
// view built from them.
juce::WebBrowserComponent::Options withNativeFunctions (const juce::WebBrowserComponent::Options& options,
                                                        VantaroAudioProcessor& processor,
                                                        std::function<void()> giveFocusToHost)
{
    // withNativeFunction returns a new Options and leaves its object unchanged, so each step has
    // to be assigned back or its function is lost.
    auto result = options;

    for (const auto& function : kFunctions)
    {
        if (function.handler != nullptr)
        {
            result = result.withNativeFunction (function.name,
                                                [&processor, handler = function.handler] (const Arguments& args, Completion complete)
                                                {
                                                    handler (processor, args, complete);
                                                });
        }
        else
        {
            // The callback is copied into the lambda, so the caller's own need not live on. An
            // empty one is allowed: the call then just completes.
            result = result.withNativeFunction (function.name,
                                                [giveFocusToHost] (const Arguments&, Completion complete)
                                                {
                                                    if (giveFocusToHost != nullptr)
                                                        giveFocusToHost();
                                                    complete ({});
                                                });
        }
    }

    return result;
}
}

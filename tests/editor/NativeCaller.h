/*
 * Builds the editor's native function table for a processor and looks functions up in it by name,
 * so tests can pass arguments and inspect the reply directly.
 */
#pragma once

// Calls the page's native functions exactly as the editor registers them, without a web view.

#include <gtest/gtest.h>

#include "NativeFunctions.h"
#include "PluginProcessor.h"

struct NativeReply
{
    juce::var value;
    int completions = 0;
};

class NativeCaller
{
public:
    // The hand-over callback holds this object's address, so a copied caller would still count in
    // the original.
    explicit NativeCaller (VantaroAudioProcessor& p)
        : options (vant::withNativeFunctions ({}, p, [this] { ++focusHandOvers; }))
    {
    }

    NativeReply call (const char* name, const juce::Array<juce::var>& args = {}) const
    {
        NativeReply reply;
        const auto& functions = options.getNativeFunctions();
        const auto it = functions.find (juce::Identifier (name));

        if (it == functions.end())
        {
            ADD_FAILURE() << "no native function " << name;
            return reply;
        }

        // The completion writes into a local by reference, so it must run before call() returns.
        it->second (args, [&reply] (juce::var result)
        {
            ++reply.completions;
            reply.value = std::move (result);
        });
        return reply;
    }

    juce::WebBrowserComponent::Options options;
    int focusHandOvers = 0;
};

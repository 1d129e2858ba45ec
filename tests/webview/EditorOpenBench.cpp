// How long the editor takes to open, stage by stage: a host's message loop opens the editor again and
// again on one processor and, for each opening, prints the stages from the editor's constructor to the
// page painted complete (its images loaded and the engine's values on screen), then how long closing
// it blocked and the program's memory afterwards. The page marks its own stages (performance marks
// "vantaro:..."); the native times are taken on the same wall clock.
// usage: VantaroEditorOpenBench [openings=5] [--waterfall]   (under an X server: run_webview_tests.sh)
// --waterfall also prints, for each opening, when each of the page's files was asked for and arrived.
#include "MessageThread.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ProcessTree.h"
#include "ThreadedApplication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace
{
    double wallClockMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (system_clock::now().time_since_epoch()).count();
    }

    // The page's clock and marks once it is painted complete, else null.
    constexpr const char* kPageTimes = R"js(JSON.stringify ((() => {
        const mark = (name) => { const e = performance.getEntriesByName ('vantaro:' + name, 'mark'); return e.length ? e[0].startTime : null; };
        const nav = performance.getEntriesByType ('navigation')[0];
        if (! location.href.startsWith ('juce:') || ! nav || document.readyState !== 'complete' || nav.loadEventEnd <= 0
            || mark ('params-painted') === null || ! [...document.images].every ((i) => i.complete))
            return null;
        return { origin: performance.timeOrigin, document: nav.responseEnd, contentLoaded: nav.domContentLoadedEventStart,
                 contentLoadedEnd: nav.domContentLoadedEventEnd, load: nav.loadEventEnd,
                 asked: mark ('params-asked'), reply: mark ('params-reply'), painted: mark ('params-painted'),
                 files: performance.getEntriesByType ('resource').map ((e) => [e.name.replace (/^.*\/\/[^/]*/, ''), e.startTime, e.responseEnd]),
                 marks: performance.getEntriesByType ('mark').map ((e) => [e.name, e.startTime]) };
    })()))js";

    struct Stage
    {
        const char* name;
        double ms;
    };

    using Opening = std::vector<Stage>;

    bool printWaterfall = false;

    // Each file's request and arrival, and the page's marks, in ms from the navigation's start.
    void printFiles (const juce::var& page)
    {
        for (const auto* list : { "files", "marks" })
            if (const auto* entries = page[list].getArray())
                for (const auto& e : *entries)
                    std::printf ("    %-44s %7.1f %7.1f\n", e[0].toString().toRawUTF8(), (double) e[1],
                                 e.size() > 2 ? (double) e[2] : (double) e[1]);
    }

    std::optional<juce::var> evaluateOnce (juce::Component& editor)
    {
        struct Outcome { juce::WaitableEvent done; juce::var value; };
        auto outcome = std::make_shared<Outcome>();
        onMessageThread ([&editor, outcome]
        {
            auto* web = findWebView (editor);
            if (web == nullptr)
                return outcome->done.signal();
            web->evaluateJavascript (kPageTimes, [outcome] (juce::WebBrowserComponent::EvaluationResult result)
            {
                if (const auto* value = result.getResult())
                    outcome->value = juce::JSON::fromString (value->toString());
                outcome->done.signal();
            });
        });
        if (! outcome->done.wait (20000))
            return std::nullopt;
        return outcome->value;
    }

    std::optional<Opening> openOnce (VantaroAudioProcessor& processor)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::DocumentWindow> window;
        double start = 0.0, constructed = 0.0;

        onMessageThread ([&]
        {
            start = wallClockMs();
            editor.reset (processor.createEditor());
            constructed = wallClockMs();
            window = std::make_unique<juce::DocumentWindow> ("Vantaro", juce::Colours::black, juce::DocumentWindow::allButtons);
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (editor.get(), true);
            window->setTopLeftPosition (0, 0);
            window->setVisible (true);
        });

        // Polled with a short rest: each look is a call into the page, so the rest keeps the looks
        // from crowding the start-up they watch.
        juce::var page;
        const auto giveUp = wallClockMs() + 60000.0;
        while (wallClockMs() < giveUp)
        {
            if (auto value = evaluateOnce (*editor); value && value->isObject())
            {
                page = *value;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        double closing = wallClockMs();
        onMessageThread ([&]
        {
            closing = wallClockMs();
            window.reset();
            editor.reset();
            closing = wallClockMs() - closing;
        });

        if (! page.isObject())
            return std::nullopt;
        if (printWaterfall)
            printFiles (page);

        const auto at = [&page] (const char* key) { return (double) page[key]; };
        const auto origin = at ("origin");
        const auto complete = std::max (at ("load"), at ("painted"));
        return Opening {
            { "constructor", constructed - start },
            { "-> navigation start", origin - constructed },
            { "main document", at ("document") },
            { "-> DOMContentLoaded", at ("contentLoaded") - at ("document") },
            { "init", at ("contentLoadedEnd") - at ("contentLoaded") },
            { "getAllParams asked -> reply", at ("reply") - at ("asked") },
            { "values applied + frame", at ("painted") - at ("reply") },
            { "load event (images)", at ("load") },
            { "total: constructor -> painted complete", origin + complete - start },
            { "closing blocks", closing },
        };
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
    }

    void printOpening (int index, const Opening& opening)
    {
        std::printf ("opening %d\n", index);
        for (const auto& stage : opening)
            std::printf ("  %-40s %8.1f ms\n", stage.name, stage.ms);
        std::printf ("  %-40s %8lld kB, %zu processes started and not ended\n", "memory after closing",
                     (long long) proctree::residentKilobytes(), proctree::descendants().size());
        std::fflush (stdout);
    }

    void printMedians (const char* title, const std::vector<Opening>& openings)
    {
        if (openings.empty())
            return;
        std::printf ("median of %zu %s\n", openings.size(), title);
        for (size_t s = 0; s < openings.front().size(); ++s)
        {
            std::vector<double> values;
            for (const auto& o : openings)
                values.push_back (o[s].ms);
            std::printf ("  %-40s %8.1f ms\n", openings.front()[s].name, median (values));
        }
        std::fflush (stdout);
    }

    int runBenchmark (int count)
    {
        std::unique_ptr<VantaroAudioProcessor> processor;
        onMessageThread ([&] { processor = std::make_unique<VantaroAudioProcessor>(); });
        std::printf ("memory before the first opening: %lld kB\n", (long long) proctree::residentKilobytes());

        std::vector<Opening> later;
        int status = 0;
        for (int i = 1; i <= count; ++i)
        {
            auto opening = openOnce (*processor);
            if (! opening)
            {
                std::printf ("opening %d: the page did not finish within a minute\n", i);
                status = 1;
                break;
            }
            printOpening (i, *opening);
            if (i > 1)
                later.push_back (*opening);
        }
        printMedians ("openings after the first (warm)", later);

        onMessageThread ([&] { processor.reset(); });
        return status;
    }
}

int main (int argc, char* argv[])
{
    return ThreadedApplication::run (argc, argv, "VantaroEditorOpenBench", [] (const juce::StringArray& arguments)
    {
        printWaterfall = arguments.contains ("--waterfall");
        const auto count = arguments.isEmpty() || arguments[0].startsWith ("--") ? 5 : juce::jmax (1, arguments[0].getIntValue());
        return runBenchmark (count);
    });
}

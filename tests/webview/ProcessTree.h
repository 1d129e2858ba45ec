// What this process has started and how much memory it holds, read from /proc: the web view's child
// and the engine's processes it starts in turn are descendants of the program that shows the editor.
#pragma once

#include <juce_core/juce_core.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <map>
#include <optional>
#include <vector>

namespace proctree
{
    // The files of /proc give their size as 0: read them to their end.
    inline juce::String readProcFile (const std::string& path)
    {
        std::ifstream file (path);
        std::stringstream text;
        text << file.rdbuf();
        return juce::String (text.str());
    }

    struct Entry
    {
        int pid = 0, parent = 0;
        char state = '?';
    };

    // "pid (name) state ppid ...": the name may hold spaces, so the fields are read after its bracket.
    inline std::optional<Entry> read (int pid)
    {
        const auto stat = readProcFile ("/proc/" + std::to_string (pid) + "/stat");
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        if (fields.size() < 2 || fields[0].isEmpty())
            return std::nullopt;
        return Entry { pid, fields[1].getIntValue(), (char) fields[0][0] };
    }

    // Every descendant of this process that has not been reaped.
    inline std::vector<int> descendants()
    {
        std::multimap<int, int> childrenOf;
        if (auto* proc = opendir ("/proc"))
        {
            while (const auto* entry = readdir (proc))
                if (const auto pid = std::atoi (entry->d_name); pid > 0)
                    if (const auto e = read (pid))
                        childrenOf.emplace (e->parent, pid);
            closedir (proc);
        }

        std::vector<int> found, toVisit { (int) getpid() };
        while (! toVisit.empty())
        {
            const auto parent = toVisit.back();
            toVisit.pop_back();
            for (auto [it, end] = childrenOf.equal_range (parent); it != end; ++it)
            {
                found.push_back (it->second);
                toVisit.push_back (it->second);
            }
        }
        return found;
    }

    // The processes this one started itself (the web view's child among them).
    inline std::vector<int> children()
    {
        std::vector<int> found;
        for (const auto pid : descendants())
            if (const auto e = read (pid); e.has_value() && e->parent == (int) getpid())
                found.push_back (pid);
        return found;
    }

    // Whether a signal sent to the process as a whole waits to be delivered (as it does while the
    // process is stopped).
    inline bool signalPending (int pid, int signal)
    {
        const auto status = readProcFile ("/proc/" + std::to_string (pid) + "/status");
        const auto mask = status.fromFirstOccurrenceOf ("ShdPnd:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        return mask.isNotEmpty() && ((std::stoull (mask.toStdString(), nullptr, 16) >> (signal - 1)) & 1) != 0;
    }

    // Whether a process is still there as far as this program is concerned: running, or ended but
    // not reaped by this program while it is this program's child. An ended process that was handed
    // to another parent is gone, even while that parent has yet to reap it.
    inline bool leftBehind (int pid)
    {
        const auto e = read (pid);
        return e.has_value() && (e->state != 'Z' || e->parent == (int) getpid());
    }

    // This process's resident memory in kB.
    inline juce::int64 residentKilobytes()
    {
        const auto status = readProcFile ("/proc/self/status");
        const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        return line.trim().getLargeIntValue();
    }
}

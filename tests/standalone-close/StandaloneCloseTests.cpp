// Closes the built standalone program the way a desktop does (WM_DELETE_WINDOW to its window) while the
// update server holds the program's check, and times the close until the program has exited.

#include "StallingServers.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
    using Clock = std::chrono::steady_clock;

    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    template <typename Condition>
    bool waitFor (Condition condition, double seconds)
    {
        const auto start = Clock::now();
        while (! condition())
        {
            if (secondsSince (start) > seconds)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    // The program in a process group of its own (it re-runs itself as the web view's child), with a
    // throw-away home and the given update service. Ends the whole group when it goes.
    class Program
    {
    public:
        Program (const juce::File& scratch, const juce::String& serviceUrl)
        {
            const auto home = scratch.getChildFile ("home");
            home.createDirectory();
            // A null sound device, so the program runs its audio callback as with a sound card.
            home.getChildFile (".asoundrc").replaceWithText ("pcm.vnull { type null hint { show on description \"null\" } }\n");

            std::vector<std::string> settings = {
                "HOME=" + home.getFullPathName().toStdString(),
                "XDG_CACHE_HOME=" + scratch.getChildFile ("cache").getFullPathName().toStdString(),
                "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
                "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName().toStdString(),
                "MESA_SHADER_CACHE_DISABLE=true",
                "VANTARO_UPDATE_SERVICE_URL=" + serviceUrl.toStdString(),
            };
            for (auto** variable = environ; *variable != nullptr; ++variable)
            {
                const std::string text (*variable);
                const auto name = text.substr (0, text.find ('=') + 1);
                bool replaced = false;
                for (const auto& setting : settings)
                    replaced = replaced || setting.compare (0, name.size(), name) == 0;
                if (! replaced)
                    settings.push_back (text);
            }

            std::vector<char*> envp;
            for (auto& setting : settings)
                envp.push_back (setting.data());
            envp.push_back (nullptr);

            const std::string path = VANTARO_STANDALONE;
            char* argv[] = { const_cast<char*> (path.c_str()), nullptr };
            const auto log = ::open (scratch.getChildFile ("standalone.log").getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

            pid = ::fork();
            if (pid == 0)
            {
                ::setsid();
                if (log >= 0)
                {
                    ::dup2 (log, 1);
                    ::dup2 (log, 2);
                }
                ::execve (argv[0], argv, envp.data());
                ::_exit (127);
            }
            if (log >= 0)
                ::close (log);
        }

        ~Program()
        {
            if (pid > 0)
            {
                ::kill (-pid, SIGKILL);
                if (! exited)
                    ::waitpid (pid, nullptr, 0);
            }
        }

        bool hasExited()
        {
            if (! exited && pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == pid)
                exited = true;
            return exited;
        }

        pid_t id() const noexcept { return pid; }

    private:
        pid_t pid = -1;
        bool exited = false;
    };

    // The X display of the test, with the window manager's protocol atoms interned before the program
    // starts: JUCE only looks them up, as a desktop has them already.
    class XDisplay
    {
    public:
        XDisplay() : display (XOpenDisplay (nullptr))
        {
            if (display == nullptr)
                return;
            // Windows of the program come and go while they are looked at; such errors mean "not this one".
            XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
            protocols = XInternAtom (display, "WM_PROTOCOLS", False);
            deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
            XInternAtom (display, "_NET_WM_PING", False);
            pidAtom = XInternAtom (display, "_NET_WM_PID", False);
            XSync (display, False);
        }

        ~XDisplay()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        bool isOpen() const noexcept { return display != nullptr; }

        // The shown top-level window of the process that takes the close request, or 0.
        Window closableWindowOf (pid_t pid)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            Window found = 0;

            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return 0;

            for (unsigned int i = 0; i < count && found == 0; ++i)
                if (windowPid (children[i]) == (long) pid && isShown (children[i]) && takesDeleteRequests (children[i]))
                    found = children[i];

            if (children != nullptr)
                XFree (children);
            return found;
        }

        void requestClose (Window window)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) deleteWindow;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
            XFlush (display);
        }

    private:
        long windowPid (Window window)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            long result = -1;

            if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
                && data != nullptr && items == 1 && format == 32)
                result = *reinterpret_cast<long*> (data);

            if (data != nullptr)
                XFree (data);
            return result;
        }

        bool isShown (Window window)
        {
            XWindowAttributes attributes {};
            return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        }

        bool takesDeleteRequests (Window window)
        {
            Atom* atoms = nullptr;
            int count = 0;
            bool takes = false;

            if (XGetWMProtocols (display, window, &atoms, &count) != 0)
                for (int i = 0; i < count; ++i)
                    takes = takes || atoms[i] == deleteWindow;

            if (atoms != nullptr)
                XFree (atoms);
            return takes;
        }

        ::Display* display;
        Atom protocols = 0, deleteWindow = 0, pidAtom = 0;
    };
}

TEST (StandaloneClose, ProgramEndsAtOnceWhateverTheUpdateServerDoes)
{
    XDisplay display;
    ASSERT_TRUE (display.isOpen());

    LocalHttpServer service;
    ASSERT_GT (service.getPort(), 0);
    const StallingServers servers (service);
    ASSERT_TRUE (servers.ready());

    for (const auto& server : servers.all())
    {
        const juce::TemporaryFile scratchFolder;
        const auto scratch = scratchFolder.getFile();
        ASSERT_TRUE (scratch.createDirectory());

        service.resetCounts();
        service.answerAlways (server.answer);

        Program program (scratch, service.baseUrl());
        ASSERT_GT (program.id(), 0) << server.what;

        // The program has started, its window takes the close request and its check is held.
        Window window = 0;
        ASSERT_TRUE (waitFor ([&] { return program.hasExited() || (window = display.closableWindowOf (program.id())) != 0; }, 60.0))
            << server.what;
        ASSERT_FALSE (program.hasExited()) << server.what << ": " << scratch.getChildFile ("standalone.log").loadFileAsString();
        ASSERT_TRUE (waitFor (server.holding, 60.0)) << server.what;

        // The request is repeated until the program ends: a request that another Xlib call pulled into
        // Xlib's queue waits there for the next X event, a fault of the event loop apart from what the close
        // itself waits for, which is what this measures.
        const auto start = Clock::now();
        EXPECT_TRUE (waitFor ([&]
                              {
                                  display.requestClose (window);
                                  return waitFor ([&] { return program.hasExited(); }, 0.1);
                              }, 30.0)) << server.what;
        const auto closed = secondsSince (start);

        std::cout << server.what << ": closed in " << closed << " s\n";
        EXPECT_LT (closed, 3.0) << server.what;

        scratch.deleteRecursively();
    }
}

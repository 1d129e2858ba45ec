#include "HostWindowFocus.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#elif JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
#endif

namespace vant::platform
{
#if JUCE_WINDOWS

void* parentWindowOf (void* nativeWindow)
{
    return nativeWindow != nullptr ? (void*) GetParent ((HWND) nativeWindow) : nullptr;
}

void giveKeyboardFocusTo (void* nativeWindow)
{
    if (nativeWindow != nullptr)
        SetFocus ((HWND) nativeWindow);
}

#elif JUCE_LINUX || JUCE_BSD

namespace
{
    // Xlib is loaded at run time, as JUCE itself does, so the module links no X11 library. Window ids
    // are the server's, so a connection of our own reaches the editor's windows.
    class Xlib
    {
    public:
        static Xlib& get()
        {
            static Xlib instance;
            return instance;
        }

        bool isLoaded() const noexcept
        {
            return openDisplay != nullptr && closeDisplay != nullptr && queryTree != nullptr && freeData != nullptr
                   && getAttributes != nullptr && setInputFocus != nullptr && flush != nullptr;
        }

        decltype (&XOpenDisplay) openDisplay = nullptr;
        decltype (&XCloseDisplay) closeDisplay = nullptr;
        decltype (&XQueryTree) queryTree = nullptr;
        decltype (&XFree) freeData = nullptr;
        decltype (&XGetWindowAttributes) getAttributes = nullptr;
        decltype (&XSetInputFocus) setInputFocus = nullptr;
        decltype (&XFlush) flush = nullptr;

    private:
        Xlib()
        {
            if (! library.open ("libX11.so.6"))
                return;

            openDisplay = (decltype (openDisplay)) library.getFunction ("XOpenDisplay");
            closeDisplay = (decltype (closeDisplay)) library.getFunction ("XCloseDisplay");
            queryTree = (decltype (queryTree)) library.getFunction ("XQueryTree");
            freeData = (decltype (freeData)) library.getFunction ("XFree");
            getAttributes = (decltype (getAttributes)) library.getFunction ("XGetWindowAttributes");
            setInputFocus = (decltype (setInputFocus)) library.getFunction ("XSetInputFocus");
            flush = (decltype (flush)) library.getFunction ("XFlush");
        }

        juce::DynamicLibrary library;
    };

    class Connection
    {
    public:
        Connection() : xlib (Xlib::get()), display (xlib.isLoaded() ? xlib.openDisplay (nullptr) : nullptr) {}

        ~Connection()
        {
            if (display != nullptr)
                xlib.closeDisplay (display);
        }

        Xlib& xlib;
        Display* display;

        JUCE_DECLARE_NON_COPYABLE (Connection)
    };

    ::Window toWindow (void* handle) noexcept { return (::Window) (juce::pointer_sized_uint) handle; }
}

void* parentWindowOf (void* nativeWindow)
{
    if (nativeWindow == nullptr)
        return nullptr;

    Connection x;
    if (x.display == nullptr)
        return nullptr;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (x.xlib.queryTree (x.display, toWindow (nativeWindow), &root, &parent, &children, &numChildren) == 0)
        return nullptr;

    if (children != nullptr)
        x.xlib.freeData (children);

    return parent != 0 && parent != root ? (void*) (juce::pointer_sized_uint) parent : nullptr;
}

void giveKeyboardFocusTo (void* nativeWindow)
{
    if (nativeWindow == nullptr)
        return;

    Connection x;
    if (x.display == nullptr)
        return;

    // Only a mapped window can take the focus; asking for another is an X error.
    XWindowAttributes attributes {};
    if (x.xlib.getAttributes (x.display, toWindow (nativeWindow), &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    x.xlib.setInputFocus (x.display, toWindow (nativeWindow), RevertToParent, CurrentTime);
    x.xlib.flush (x.display);
}

#else

void* parentWindowOf (void*) { return nullptr; }
void giveKeyboardFocusTo (void*) {}

#endif
}

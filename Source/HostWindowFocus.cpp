#include "HostWindowFocus.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#elif JUCE_LINUX || JUCE_BSD
 // JUCE's own X connection: a request sent on another connection could overtake the focus requests
 // JUCE has queued but not yet flushed (its web view hands the focus to a window of its own when it
 // loses it), and the server would then end up with JUCE's choice.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>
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
    ::Window toWindow (void* handle) noexcept { return (::Window) (juce::pointer_sized_uint) handle; }

    ::Display* juceDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }
}

void* parentWindowOf (void* nativeWindow)
{
    auto* display = juceDisplay();
    if (nativeWindow == nullptr || display == nullptr)
        return nullptr;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (x->xQueryTree (display, toWindow (nativeWindow), &root, &parent, &children, &numChildren) == 0)
        return nullptr;

    if (children != nullptr)
        x->xFree (children);

    return parent != 0 && parent != root ? (void*) (juce::pointer_sized_uint) parent : nullptr;
}

void giveKeyboardFocusTo (void* nativeWindow)
{
    auto* display = juceDisplay();
    if (nativeWindow == nullptr || display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();

    // Only a mapped window can take the focus; asking for another is an X error.
    XWindowAttributes attributes {};
    if (x->xGetWindowAttributes (display, toWindow (nativeWindow), &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    x->xSetInputFocus (display, toWindow (nativeWindow), RevertToParent, CurrentTime);
    x->xFlush (display);
}

#else

void* parentWindowOf (void*) { return nullptr; }
void giveKeyboardFocusTo (void*) {}

#endif
}

#pragma once

// Native window calls for handing the keyboard focus from the editor to the host's window that holds it.
// A native window is passed as the handle JUCE's ComponentPeer gives (an X11 window on Linux, an HWND on
// Windows).
namespace vant::platform
{
    // The window that holds the given one, or null when there is none (on X11 the screen's root window
    // counts as none: a top-level window has no host to give the focus to).
    void* parentWindowOf (void* nativeWindow);

    // Asks the window system to give the window the keyboard focus; the outcome is not reported.
    void giveKeyboardFocusTo (void* nativeWindow);
}

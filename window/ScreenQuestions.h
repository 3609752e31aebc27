#pragma once

#include "window/Placement.h"

#include <windows.h>

namespace nimbora {

// The launcher's kind of window: a caption, a system menu and a minimize box, and no frame to drag.
inline constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr DWORD WindowExStyle = 0;

// What the frame of that kind of window adds to the client area's width and height at the density.
SIZE frameExtent(int dpi);

inline bool sameRect(const RECT& one, const RECT& other) { return ::EqualRect(&one, &other) != FALSE; }

// What the window asks the system of the screens it may be on, behind one interface, so that a test
// may answer as no screen under Wine does: a monitor whose density is not the system's, a work area
// that changes with no message to say so.
class ScreenQuestions {
public:
    virtual ~ScreenQuestions() = default;

    // The density the system gives new windows on its main screen, and the one the window has.
    virtual int systemDpi() const;
    virtual int windowDpi(HWND window) const;
    // The part of the monitor left to programs; where there is no monitor to ask (a session still
    // setting up its screens), the main screen's.
    virtual RECT workAreaOf(HMONITOR monitor) const;
    // Where a window's restored place (WINDOWPLACEMENT) is counted from: the corner of its monitor's
    // work area, which lies off the monitor's own corner by the taskbar at the top or left.
    virtual POINT workspaceOriginOf(HMONITOR monitor) const;

    // What the system says of the monitor at that density, for placing the window there.
    Screen screenOf(HMONITOR monitor, int dpi) const { return {dpi, frameExtent(dpi), workAreaOf(monitor)}; }
};

// The system's own answers.
const ScreenQuestions& systemScreens();

// Wine hands the first program of a session the screen its desktop process has described so far; on
// a slow machine that can be a screen of Wine's own making (1024x768), and no message comes when the
// real one is known. So the window looks again now and then for a while after it opens (a timer of
// its own), and a window still where it opened goes where it would have opened on the screen known
// now. One the user has moved is left alone.
class LateScreenWatch {
public:
    static constexpr UINT_PTR Timer = 1;
    static constexpr UINT LookEveryMs = 500;
    static constexpr int Looks = 120;  // a minute

    // Where the window lies once it is placed (read again after any move it took to place it), and the
    // work area it was placed in.
    void placedAt(const RECT& window, const RECT& work)
    {
        placedAt_ = window;
        placedIn_ = work;
    }
    // At a look: false once the window lies elsewhere than where it was placed, or the looks are over.
    bool stillWorthALook(const RECT& window) { return sameRect(window, placedAt_) && ++looks_ < Looks; }
    // Whether the work area is another than the one the window was placed in.
    bool describedAnew(const RECT& work) const { return !sameRect(work, placedIn_); }

private:
    RECT placedAt_{};
    RECT placedIn_{};
    int looks_ = 0;
};

} // namespace nimbora

#pragma once

#include <windows.h>

namespace nimbora {

// Where the window goes on a screen and how large it is laid out there: rules on rectangles alone,
// from what the system says of the screen. The window is laid out at the largest density, up to the
// screen's, at which it fits in the work area with its frame, and never below half the design's;
// where even that does not fit, it lies at the work area's top-left corner, where its caption and
// first controls show.

// What the system says of the screen the window is on.
struct Screen {
    int dpi;     // its density
    SIZE frame;  // what the window's frame adds to its client area's width and height at that density
    RECT work;   // the part of it left to programs, the taskbar's taken off
};

// The density the layout is drawn at and the window's outer rectangle on the screen.
struct Placement {
    int layoutDpi;
    RECT frame;
};

// A new window: centred in the work area.
Placement placementOnOpening(const Screen& screen);
// Moved to a screen of another density, for which the system suggests a rectangle: the window goes
// there, even across the screen's edge, where the user may be dragging it; only one laid out smaller
// to fit is also moved inside the work area.
Placement placementOnMove(const Screen& screen, const RECT& suggested);
// The screen or its work area changed under the window, which lies at `now`: laid out again to fit,
// centred where it was and moved as little as it takes to lie inside the work area. One that still
// fits stays where it is.
Placement placementAfterChange(const Screen& screen, const RECT& now);

// The largest density, from the screen's own down to half the design's, at which the window fits in
// `space` with its frame (`frame`: what the frame adds to the client area's width and height); half
// the design's where even that does not fit. A density no screen has (none, or absurdly large) is
// taken as the nearest one the layout can be drawn at.
int fittingDpi(int screenDpi, SIZE frame, SIZE space);

} // namespace nimbora

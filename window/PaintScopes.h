#pragma once

#include <windows.h>

namespace nimbora {

// The device context of one WM_PAINT, ended however the painting ends.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { ::EndPaint(window_, &paint_); }

    HDC dc() const noexcept { return dc_; }
    // What is to be painted, in the window's client area.
    const RECT& area() const noexcept { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A device context like the screen's, for measuring what will be drawn there: a memory one, which
// measures text as the screen's does. Wine takes half a millisecond more to hand out the screen's own.
class ScreenLikeDc {
public:
    ScreenLikeDc() : dc_(::CreateCompatibleDC(nullptr)) {}
    ScreenLikeDc(const ScreenLikeDc&) = delete;
    ScreenLikeDc& operator=(const ScreenLikeDc&) = delete;
    ~ScreenLikeDc() { ::DeleteDC(dc_); }

    HDC dc() const noexcept { return dc_; }

private:
    HDC dc_;
};

// A device context's state (clipping, colours, selected objects), restored when the scope ends.
class SavedDcState {
public:
    explicit SavedDcState(HDC dc) : dc_(dc), saved_(::SaveDC(dc)) {}
    SavedDcState(const SavedDcState&) = delete;
    SavedDcState& operator=(const SavedDcState&) = delete;
    ~SavedDcState() { ::RestoreDC(dc_, saved_); }

private:
    HDC dc_;
    int saved_;
};

} // namespace nimbora

#pragma once

#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "window/Layout.h"
#include "window/ScreenReaderSupport.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace nimbora {

// The launcher's one window: the background artwork, four picture buttons and the version label,
// laid out and drawn at the density of the screen it is on, or smaller where the screen is too small
// for the window at that density.
class Form1 {
public:
    // Decodes the pictures and creates the window and its controls, centred in the work area.
    Form1(HINSTANCE instance, Win32Platform& platform);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1();

    // Shows the window and runs the message loop until it is closed; returns the exit code.
    int run(int showCommand);

    HWND window() const noexcept { return window_; }

private:
    // The density the layout is drawn at and the window's outer rectangle on the screen.
    struct Placement {
        int layoutDpi;
        RECT frame;
    };

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    Placement placementAround(const RECT& work, const RECT& around) const;
    void moveTo(const Placement& placement);
    void createControls();
    void placeControls();
    void useLabelFontFor(int dpi);
    void onPaint();
    void onDrawItem(const DRAWITEMSTRUCT& item);
    void onCommand(int controlId, int notification);
    void onDpiChanged(int dpi, const RECT& suggested);
    void onFirstIdle();
    void onScreenChanged();
    void onGetMinMaxInfo(MINMAXINFO& limits) const;
    LRESULT onGetObject(HWND button, WPARAM flags, LPARAM objectId);
    LRESULT defaultButtonId() const;

    void drawButton(const DRAWITEMSTRUCT& item, const ControlLayout& control);
    void drawLabel(const DRAWITEMSTRUCT& item, const ControlLayout& control);
    std::span<const std::uint8_t> streamOf(const PictureLayout& picture) const;
    void drawPicture(HDC dc, PictureId id, POINT at, const RECT* keep = nullptr, Picture* kept = nullptr,
                     const std::vector<RECT>* shownParts = nullptr);
    void drawButtonPicture(HDC dc, PictureId id, POINT at);
    std::vector<RECT> visibleControlAreas() const;

    // The click handlers.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    HINSTANCE instance_;
    Win32Platform& platform_;
    UniqueIcon smallIcon_;  // outlive the window, which shows them
    UniqueIcon bigIcon_;
    int screenDpi_ = DesignDpi;  // the density of the screen the window is on
    int dpi_ = DesignDpi;        // the density the layout is drawn at: the screen's, or less where it does not fit
    // The pictures are decoded as they are drawn, never held whole: drawing one touches no memory but
    // this band's, kept from one picture to the next.
    std::vector<std::uint32_t> band_;
    Picture labelBackdrop_;     // the artwork beneath the label, which it draws its text over
    int labelBackdropDpi_ = 0;  // the density it was read at; 0: not read
    struct KeptPicture {
        PictureId id = PictureId::None;
        int dpi = 0;  // 0: none kept
        Picture picture;
    };
    KeptPicture lastButtonPicture_;
    bool firstLookDrawn_ = false;  // the window has been drawn and the message loop has run out of work
    WNDPROC systemButtonProcedure_ = nullptr;  // what our picture buttons are, but for WM_GETOBJECT
    std::optional<ScreenReaderSupport> screenReaders_;  // from the first question of a screen reader on
    HWND window_ = nullptr;
    HWND focusedControl_ = nullptr;  // given back the focus when the window is activated again
    UniqueHandle<GdiObjectTraits<HFONT>> scaledLabelFont_;  // only where the system's font is at another density
    HFONT labelFont_ = nullptr;  // the system's dialog font, a stock object, or scaledLabelFont_
};

// Runs one command of the user's. A failure ends it at once: the platform reports the error and
// ends the process. This is the one place where errors are caught.
void runCommand(PlatformServices& platform, std::wstring_view intent, const std::function<void()>& command);

} // namespace nimbora

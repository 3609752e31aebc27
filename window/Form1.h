#pragma once

#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "window/Layout.h"

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <string_view>

namespace nimbora {

// The launcher's one window: the background artwork, four picture buttons and the version label,
// laid out and drawn at the density of the screen it is on.
class Form1 {
public:
    // Decodes the pictures and creates the window and its controls, centred on the screen.
    Form1(HINSTANCE instance, Win32Platform& platform);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1();

    // Shows the window and runs the message loop until it is closed; returns the exit code.
    int run(int showCommand);

    HWND window() const noexcept { return window_; }

private:
    using PictureSet = std::array<Picture, Pictures.size()>;

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void placeControls();
    void useLabelFontFor(int dpi);
    void onPaint();
    void onDrawItem(const DRAWITEMSTRUCT& item) const;
    void onCommand(int controlId, int notification);
    void onDpiChanged(int dpi, const RECT& suggested);
    LRESULT defaultButtonId() const;

    void drawButton(const DRAWITEMSTRUCT& item, const ControlLayout& control) const;
    void drawLabel(const DRAWITEMSTRUCT& item, const ControlLayout& control) const;
    const PictureSet& picturesAt(int dpi);
    const Picture& picture(PictureId id) const;

    // The click handlers.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    HINSTANCE instance_;
    Win32Platform& platform_;
    int dpi_ = DesignDpi;
    std::map<int, PictureSet> pictures_;  // per density, each made once
    HWND window_ = nullptr;
    HWND focusedControl_ = nullptr;  // given back the focus when the window is activated again
    UniqueHandle<GdiObjectTraits<HFONT>> scaledLabelFont_;  // only where the system's font is at another density
    HFONT labelFont_ = nullptr;  // the system's dialog font, a stock object, or scaledLabelFont_
};

// Runs one command of the user's. A failure ends it at once: the platform reports the error and
// ends the process. This is the one place where errors are caught.
void runCommand(PlatformServices& platform, std::wstring_view intent, const std::function<void()>& command);

} // namespace nimbora

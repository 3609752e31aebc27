#pragma once

#include "launch/WeatherLaunch.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Platform.h"
#include "window/FormPainter.h"
#include "window/LabelFont.h"
#include "window/Layout.h"
#include "window/Placement.h"
#include "window/ScreenQuestions.h"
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
    // The same, with what the system says of the screens answered by `screens` (a test's).
    Form1(HINSTANCE instance, Win32Platform& platform, const ScreenQuestions& screens);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1();

    // Shows the window and runs the message loop until it is closed; returns the exit code.
    int run(int showCommand);

    HWND window() const noexcept { return window_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK labelProcedure(HWND label, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void moveTo(const Placement& placement);
    void layOutControls();
    void createControls();
    void placeControls();
    void onPaint();
    void onDrawItem(const DRAWITEMSTRUCT& item);
    void onCommand(int controlId, int notification);
    void onDpiChanged(int dpi, const RECT& suggested);
    void onFirstIdle();
    void onScreenChanged();
    void refitRestoredPlace(HMONITOR monitor);
    void lookAgainAtTheScreen();
    void stopLookingForALateScreen();
    void onGetMinMaxInfo(MINMAXINFO& limits) const;
    LRESULT onGetObject(HWND button, WPARAM flags, LPARAM objectId);
    LRESULT defaultButtonId() const;
    std::vector<RECT> visibleControlAreas() const;

    // A weather button's click: the launch, and where the user declined the rights it needed, a word that
    // nothing was changed.
    void chooseWeather(WeatherPreset preset);

    // The click handlers.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    HINSTANCE instance_;
    Win32Platform& platform_;
    const ScreenQuestions& screens_;
    FormPainter painter_;
    UniqueIcon smallIcon_;  // outlive the window, which shows them
    UniqueIcon bigIcon_;
    int screenDpi_ = DesignDpi;  // the density of the screen the window is on
    int dpi_ = DesignDpi;        // the density the layout is drawn at: the screen's, or less where it does not fit
    WNDPROC systemButtonProcedure_ = nullptr;  // what our picture buttons are, but for WM_GETOBJECT
    WNDPROC systemLabelProcedure_ = nullptr;   // what our label is
    std::optional<ScreenReaderSupport> screenReaders_;  // from the first question of a screen reader on
    HWND window_ = nullptr;
    HWND focusedControl_ = nullptr;  // given back the focus when the window is activated again
    LabelFont labelFont_;
    LateScreenWatch lateScreen_;
    bool takesInput_ = true;  // false while the window is disabled
    int exitCode_ = 0;  // the process's, once the window is closed
};

// Runs one command of the user's. A failure ends it at once: the platform reports the error and
// ends the process. This is the one place where errors are caught.
void runCommand(PlatformServices& platform, const Intent& intent, const std::function<void()>& command);

} // namespace nimbora

#include "window/Form1.h"

#include "launch/Consent.h"
#include "platform/SystemError.h"
#include "window/AboutMessage.h"
#include "window/PaintScopes.h"
#include "window/StartStamps.h"

#include <algorithm>
#include <optional>

namespace nimbora {
namespace {

constexpr wchar_t WindowClass[] = L"NimboraForm1";
constexpr wchar_t ButtonClass[] = L"NimboraPictureButton";
// WM_DPICHANGED, which the headers leave out for the older versions of Windows the program runs on.
constexpr UINT MessageDpiChanged = 0x02E0;

// The controls in tab order, which is also their creation order: the system's dialog keyboard
// follows the creation order, and earlier controls lie above later ones where they overlap.
std::array<const ControlLayout*, Form1Controls.size()> controlsInTabOrder()
{
    std::array<const ControlLayout*, Form1Controls.size()> ordered;
    std::ranges::transform(Form1Controls, ordered.begin(), [](const ControlLayout& control) { return &control; });
    std::ranges::sort(ordered, {}, &ControlLayout::tabIndex);
    return ordered;
}

// Our buttons are the system's push buttons without double-click messages (an owner-drawn button
// would turn the second of two quick clicks into BN_DOUBLECLICKED instead of a click), and with a
// procedure of ours in front of the system's, which answers screen readers. Returns the system's.
WNDPROC registerButtonClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW button{};
    button.cbSize = sizeof button;
    ::GetClassInfoExW(nullptr, L"Button", &button);
    const WNDPROC system = button.lpfnWndProc;
    button.style &= ~CS_DBLCLKS;
    button.lpfnWndProc = procedure;
    button.hInstance = instance;
    button.lpszClassName = ButtonClass;
    ::RegisterClassExW(&button);
    return system;
}

// The icons come with the class, the caption's and the task switcher's: set on the window once it is
// made, each would be handed to the window manager again, which Wine does at the cost of a
// millisecond or more.
void registerWindowClass(HINSTANCE instance, WNDPROC procedure, HICON icon, HICON smallIcon)
{
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = procedure;
    form.hInstance = instance;
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    form.hIcon = icon;
    form.hIconSm = smallIcon;
    form.lpszClassName = WindowClass;
    ::RegisterClassExW(&form);
}

// The program's icon in the size the system wants. Not a shared icon: the system's cache hands back
// the first size asked for, whatever size is asked for next.
UniqueIcon programIcon(HINSTANCE instance, int widthMetric, int heightMetric)
{
    return UniqueIcon{static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(NIMBORA_ICON_GROUP), IMAGE_ICON,
                                                      ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric), 0))};
}

// The controls have no frame, and each one's drawing covers it whole: neither the frame's painting
// nor the erasing before the drawing has anything to do. Wine makes a device context for each, which
// for the controls shown with the window took two milliseconds of start-up.
std::optional<LRESULT> answerForAControlDrawnWhole(UINT message)
{
    if (message == WM_NCPAINT) return 0;
    if (message == WM_ERASEBKGND) return 1;
    return std::nullopt;
}

bool isKey(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

} // namespace

void runCommand(PlatformServices& platform, const Intent& intent, const std::function<void()>& command)
{
    try {
        command();
    } catch (const PlatformError& error) {
        platform.failWith(error, intent);
    } catch (const std::bad_alloc&) {
        platform.failWith(makePlatformError(ERROR_NOT_ENOUGH_MEMORY, Operation::RunCommand, L"", L""), intent);
    } catch (...) {
        platform.failWith(makePlatformError(ERROR_INTERNAL_ERROR, Operation::RunCommand, L"", L""), intent);
    }
}

Form1::Form1(HINSTANCE instance, Win32Platform& platform) : Form1(instance, platform, systemScreens()) {}

Form1::Form1(HINSTANCE instance, Win32Platform& platform, const ScreenQuestions& screens)
    : instance_(instance), platform_(platform), screens_(screens), painter_(instance, platform),
      screenDpi_(screens.systemDpi())
{
    // A new window opens on the main screen.
    Placement placement =
        placementOnOpening(screens_.screenOf(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), screenDpi_));
    stamps::note(stamps::ScreenRead);
    dpi_ = placement.layoutDpi;
    systemButtonProcedure_ = registerButtonClass(instance_, &Form1::buttonProcedure);
    bigIcon_ = programIcon(instance_, SM_CXICON, SM_CYICON);
    smallIcon_ = programIcon(instance_, SM_CXSMICON, SM_CYSMICON);
    registerWindowClass(instance_, &Form1::windowProcedure, bigIcon_.get(), smallIcon_.get());
    const std::wstring caption{Form1Layout.caption};
    const RECT& frame = placement.frame;
    ::CreateWindowExW(WindowExStyle, WindowClass, caption.c_str(), WindowStyle | WS_CLIPCHILDREN, frame.left,
                      frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance_,
                      this);
    if (!window_) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::RunCommand, L"", L"");
    }
    // The window takes the density of the screen it opened on, which need not be the main screen's;
    // and a window larger than the screen was cut to it as it was made, before it was ours to answer
    // WM_GETMINMAXINFO.
    screenDpi_ = screens_.windowDpi(window_);
    const Screen openedOn = screens_.screenOf(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), screenDpi_);
    placement = placementOnOpening(openedOn);
    dpi_ = placement.layoutDpi;
    RECT openedAt;
    ::GetWindowRect(window_, &openedAt);
    if (!sameRect(openedAt, placement.frame)) {
        ::SetWindowPos(window_, nullptr, placement.frame.left, placement.frame.top,
                       placement.frame.right - placement.frame.left, placement.frame.bottom - placement.frame.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        // Where it lies once moved: the watch for a late screen takes any other place for the player's.
        ::GetWindowRect(window_, &openedAt);
    }
    lateScreen_.placedAt(openedAt, openedOn.work);
    platform_.setOwnerWindow(window_);
    labelFont_ = LabelFont::forLayoutAt(dpi_);
    createControls();
    stamps::note(stamps::WindowCreated);
}

Form1::~Form1()
{
    if (window_) ::DestroyWindow(window_);
    // The class names the icons, which go with this window.
    ::UnregisterClassW(WindowClass, instance_);
}

void Form1::createControls()
{
    for (const ControlLayout* layout : controlsInTabOrder()) {
        const ControlLayout& control = *layout;
        const bool isButton = control.kind == ControlKind::PushButton;
        // Clipping siblings keeps the label from painting over Command1 where they overlap.
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
                            (isButton ? WS_TABSTOP | BS_OWNERDRAW : SS_OWNERDRAW);
        // A button's text is never drawn (it is owner-drawn): it is its name, for whatever reads
        // window texts, as screen readers that see it as a system button do.
        const std::wstring text = isButton ? platform_.texts().text(control.accessibleName) : std::wstring{control.caption};
        const RECT area = controlRect(control, dpi_);
        const HWND child = ::CreateWindowExW(0, isButton ? ButtonClass : L"Static", text.c_str(), style, area.left,
                                             area.top, area.right - area.left, area.bottom - area.top, window_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance_,
                                             nullptr);
        if (!child) {
            const DWORD error = ::GetLastError();
            throw makePlatformError(error, Operation::RunCommand, L"", L"");
        }
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_.get()), FALSE);
        // The label stays one of the system's static controls, as screen readers know it, with a
        // procedure of ours in front from before it is first shown.
        if (!isButton)
            systemLabelProcedure_ = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form1::labelProcedure)));
    }
    // The focus starts on the first control in tab order that takes it.
    for (const ControlLayout* control : controlsInTabOrder()) {
        if (control->kind != ControlKind::PushButton) continue;
        focusedControl_ = ::GetDlgItem(window_, control->id);
        break;
    }
}

// Laid out again where the density changes, and moved; the controls are moved, not made anew, so
// that the focus and a pressed button stay as they are.
void Form1::moveTo(const Placement& placement)
{
    const bool newLayout = placement.layoutDpi != dpi_;
    dpi_ = placement.layoutDpi;
    const RECT& frame = placement.frame;
    ::SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (newLayout) layOutControls();
}

// A minimized window lies where the system parks it (off the screen, on Windows): what is refitted is
// the place it will be restored to, which the system counts from the corner of the work area. It
// stays minimized, and in the background.
void Form1::refitRestoredPlace(HMONITOR monitor)
{
    WINDOWPLACEMENT restored{};
    restored.length = sizeof restored;
    if (!::GetWindowPlacement(window_, &restored)) return;
    const POINT origin = screens_.workspaceOriginOf(monitor);
    RECT then = restored.rcNormalPosition;
    ::OffsetRect(&then, origin.x, origin.y);
    const Placement placement = placementAfterChange(screens_.screenOf(monitor, screenDpi_), then);
    if (placement.layoutDpi == dpi_ && sameRect(placement.frame, then)) return;
    const bool newLayout = placement.layoutDpi != dpi_;
    dpi_ = placement.layoutDpi;
    restored.rcNormalPosition = placement.frame;
    ::OffsetRect(&restored.rcNormalPosition, -origin.x, -origin.y);
    restored.showCmd = SW_SHOWMINNOACTIVE;
    ::SetWindowPlacement(window_, &restored);
    if (newLayout) layOutControls();
}

void Form1::layOutControls()
{
    labelFont_ = LabelFont::forLayoutAt(dpi_);
    placeControls();
    // Every control shows the pictures of the new density, moved or not.
    ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Form1::placeControls()
{
    for (const ControlLayout& control : Form1Controls) {
        const HWND child = ::GetDlgItem(window_, control.id);
        const RECT area = controlRect(control, dpi_);
        ::SetWindowPos(child, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_.get()), FALSE);
    }
}

int Form1::run(int showCommand)
{
    ::ShowWindow(window_, showCommand);
    stamps::note(stamps::Shown);
    // Activation passes the focus on (WM_SETFOCUS below), but a window started behind another
    // program's is not activated; its first control must hold the focus all the same.
    ::SetFocus(focusedControl_);
    bool idleBefore = false;
    MSG message;
    for (;;) {
        // What the window's first look does not need waits until nothing is left to do, not even
        // painting.
        if (!idleBefore && !::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            idleBefore = true;
            onFirstIdle();
        }
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        // Gives the window a dialog's keyboard: Tab between buttons, Space and Enter to click.
        if (::IsDialogMessageW(window_, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void Form1::onFirstIdle()
{
    painter_.keepButtonPictures();
    // Without the timer the window only misses a late screen; nothing else depends on it.
    ::SetTimer(window_, LateScreenWatch::Timer, LateScreenWatch::LookEveryMs, nullptr);
}

void Form1::lookAgainAtTheScreen()
{
    RECT now;
    ::GetWindowRect(window_, &now);
    if (!lateScreen_.stillWorthALook(now)) return stopLookingForALateScreen();
    const HMONITOR monitor = ::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    const RECT work = screens_.workAreaOf(monitor);
    if (!lateScreen_.describedAnew(work)) return;
    moveTo(placementOnOpening(screens_.screenOf(monitor, screenDpi_)));
    ::GetWindowRect(window_, &now);
    lateScreen_.placedAt(now, work);
}

// Once the system has said what the screen is, it says so again whenever it changes.
void Form1::stopLookingForALateScreen() { ::KillTimer(window_, LateScreenWatch::Timer); }

LRESULT CALLBACK Form1::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        // Before the frame is measured for the first time.
        scaleFrameWithItsScreen(window);
    }
    auto* form = reinterpret_cast<Form1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return form->handleMessage(message, wParam, lParam);
}

// The picture buttons' procedure: the system's, but for the questions of screen readers and what a
// control drawn whole need not do. The button finds its window through its parent, which is made
// before it and outlives it.
LRESULT CALLBACK Form1::buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<Form1*>(::GetWindowLongPtrW(::GetParent(button), GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(button, message, wParam, lParam);
    if (const auto answer = answerForAControlDrawnWhole(message)) return *answer;
    // A disabled window (while Windows is asked for rights, and the launcher with them runs) still
    // leaves its keys to the button with the focus, and the loops that hand them on meanwhile (the
    // shell's own, while it asks) are not the window's: Space would click it again.
    if (isKey(message) && !form->takesInput_) return 0;
    if (message == WM_GETOBJECT) {
        LRESULT answer = 0;
        runCommand(form->platform_, {TextId::ScreenReaderSystemError}, [&] { answer = form->onGetObject(button, wParam, lParam); });
        if (answer) return answer;
    }
    return ::CallWindowProcW(form->systemButtonProcedure_, button, message, wParam, lParam);
}

// The label's procedure: the system's static control's, but for what a control drawn whole need not do.
LRESULT CALLBACK Form1::labelProcedure(HWND label, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<Form1*>(::GetWindowLongPtrW(::GetParent(label), GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(label, message, wParam, lParam);
    if (const auto answer = answerForAControlDrawnWhole(message)) return *answer;
    return ::CallWindowProcW(form->systemLabelProcedure_, label, message, wParam, lParam);
}

// A screen reader asks for the button as a whole: its client object. Every other object (its
// window, caret, scroll bars) is the system's.
LRESULT Form1::onGetObject(HWND button, WPARAM flags, LPARAM objectId)
{
    if (static_cast<DWORD>(objectId) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
    const ControlLayout* control = controlWithId(::GetDlgCtrlID(button));
    if (!control) return 0;
    if (!screenReaders_) screenReaders_.emplace();
    const Texts& texts = platform_.texts();
    return screenReaders_->answerFor(button, flags, texts.text(control->accessibleName), texts.text(TextId::ActionPress));
}

LRESULT Form1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers the whole client area
    case WM_PAINT: runCommand(platform_, {TextId::PicturesSystemError}, [&] { onPaint(); }); return 0;
    case WM_DRAWITEM:
        runCommand(platform_, {TextId::PicturesSystemError},
                   [&] { onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); });
        return TRUE;
    case WM_COMMAND: onCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case DM_GETDEFID: return defaultButtonId();
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus && ::GetParent(focus) == window_) focusedControl_ = focus;
        }
        break;
    case WM_SETFOCUS:
        if (focusedControl_) ::SetFocus(focusedControl_);
        return 0;
    case WM_ENABLE: takesInput_ = wParam != FALSE; return 0;
    case MessageDpiChanged: {
        // Moved to a screen of another density: Windows suggests where the window goes.
        const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
        const int dpi = LOWORD(wParam);
        runCommand(platform_, {TextId::DensitySystemError}, [&] { onDpiChanged(dpi, suggested); });
        return 0;
    }
    case WM_DISPLAYCHANGE:
        runCommand(platform_, {TextId::FitSystemError}, [&] { onScreenChanged(); });
        break;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA) runCommand(platform_, {TextId::FitSystemError}, [&] { onScreenChanged(); });
        break;
    case WM_TIMER:
        if (wParam != LateScreenWatch::Timer) break;
        runCommand(platform_, {TextId::FitSystemError}, [&] { lookAgainAtTheScreen(); });
        return 0;
    case WM_GETMINMAXINFO: onGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_DESTROY: ::PostQuitMessage(exitCode_); return 0;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void Form1::onPaint()
{
    const PaintScope paint{window_};
    RECT client;
    ::GetClientRect(window_, &client);
    painter_.paintWindow(paint.dc(), paint.area(), client, visibleControlAreas(), dpi_);
}

// Where the controls that show are, in the client area: the parts the window's own painting is
// clipped from.
std::vector<RECT> Form1::visibleControlAreas() const
{
    std::vector<RECT> areas;
    for (const ControlLayout& control : Form1Controls) {
        const HWND child = ::GetDlgItem(window_, control.id);
        if (!child || !::IsWindowVisible(child)) continue;
        RECT area;
        ::GetWindowRect(child, &area);
        ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&area), 2);
        areas.push_back(area);
    }
    return areas;
}

void Form1::onDpiChanged(int dpi, const RECT& suggested)
{
    stopLookingForALateScreen();
    screenDpi_ = dpi;
    moveTo(placementOnMove(screens_.screenOf(::MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST), dpi), suggested));
}

// The screen or its work area changed size (a taskbar moved, the resolution changed).
void Form1::onScreenChanged()
{
    stopLookingForALateScreen();
    // For a minimized window, the monitor it will be restored on.
    const HMONITOR monitor = ::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    if (::IsIconic(window_)) return refitRestoredPlace(monitor);
    RECT now;
    ::GetWindowRect(window_, &now);
    const Placement placement = placementAfterChange(screens_.screenOf(monitor, screenDpi_), now);
    if (placement.layoutDpi != dpi_ || !sameRect(placement.frame, now)) moveTo(placement);
}

// On a screen smaller than even the smallest layout, the system would cut the window to the screen's
// size and the controls at its bottom with it.
void Form1::onGetMinMaxInfo(MINMAXINFO& limits) const
{
    const SIZE frame = frameExtent(screenDpi_);
    const SIZE client = clientSize(dpi_);
    limits.ptMaxTrackSize.x = std::max(limits.ptMaxTrackSize.x, client.cx + frame.cx);
    limits.ptMaxTrackSize.y = std::max(limits.ptMaxTrackSize.y, client.cy + frame.cy);
}

void Form1::onDrawItem(const DRAWITEMSTRUCT& item)
{
    const ControlLayout* control = controlWithId(static_cast<int>(item.CtlID));
    if (!control) return;
    if (control->kind == ControlKind::PushButton) painter_.paintButton(item, *control, dpi_);
    else painter_.paintLabel(item, *control, dpi_, labelFont_.get());
    stamps::note(stamps::Painted, 1 + static_cast<int>(control - Form1Controls.data()));
}

// Enter clicks the focused button, as it does in a dialog whose default button follows the focus.
LRESULT Form1::defaultButtonId() const
{
    const HWND focus = ::GetFocus();
    if (!focus || ::GetParent(focus) != window_) return 0;
    const ControlLayout* control = controlWithId(::GetDlgCtrlID(focus));
    if (!control || control->kind != ControlKind::PushButton) return 0;
    return MAKELRESULT(control->id, DC_HASDEFID);
}

void Form1::onCommand(int controlId, int notification)
{
    if (notification != BN_CLICKED) return;
    struct ClickWiring {
        std::wstring_view control;
        void (Form1::*handler)();
        Intent intent;  // as an error report names it
    };
    static const std::array<ClickWiring, 4> wiring{{
        {L"Command1", &Form1::Command1_Click, {TextId::AboutSystemError}},
        {L"Command2", &Form1::Command2_Click, switchingTo(WeatherPreset::Fine)},
        {L"Command3", &Form1::Command3_Click, switchingTo(WeatherPreset::Rain)},
        {L"Command4", &Form1::Command4_Click, switchingTo(WeatherPreset::Snow)},
    }};
    for (const ClickWiring& click : wiring) {
        if (controlNamed(click.control).id == controlId) runCommand(platform_, click.intent, [&] { (this->*click.handler)(); });
    }
}

void Form1::chooseWeather(WeatherPreset preset)
{
    const LaunchOutcome outcome = launchAskingForRights(platform_, preset);
    switch (outcome.kind) {
    case LaunchOutcome::Kind::Launched: break;
    case LaunchOutcome::Kind::Declined: showNothingChanged(platform_, preset); break;
    case LaunchOutcome::Kind::WriterFailed:
        // The launcher with rights reported why; as after a report of this one's own, the launcher ends.
        exitCode_ = static_cast<int>(outcome.exitCode);
        ::DestroyWindow(window_);
        break;
    }
}

void Form1::Command1_Click() { ShowAboutMessage(platform_); }
void Form1::Command2_Click() { chooseWeather(WeatherPreset::Fine); }
void Form1::Command3_Click() { chooseWeather(WeatherPreset::Rain); }
void Form1::Command4_Click() { chooseWeather(WeatherPreset::Snow); }

} // namespace nimbora

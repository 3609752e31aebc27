#include "window/Form1.h"

#include "launch/WeatherLaunch.h"
#include "platform/SystemError.h"
#include "window/AboutMessage.h"
#include "window/PaintScopes.h"

#include <algorithm>

namespace nimbora {
namespace {

constexpr wchar_t WindowClass[] = L"NimboraForm1";
constexpr wchar_t ButtonClass[] = L"NimboraPictureButton";
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WindowExStyle = 0;
constexpr int FocusRectInset = 3;  // pixels at 96 dpi
// WM_DPICHANGED, which the headers leave out for the older versions of Windows the program runs on.
constexpr UINT MessageDpiChanged = 0x02E0;

const ControlLayout* findControl(int id)
{
    const auto found = std::ranges::find(Form1Controls, id, &ControlLayout::id);
    return found == Form1Controls.end() ? nullptr : &*found;
}

// The controls in tab order, which is also their creation order: the system's dialog keyboard
// follows the creation order, and earlier controls lie above later ones where they overlap.
std::array<const ControlLayout*, Form1Controls.size()> controlsInTabOrder()
{
    std::array<const ControlLayout*, Form1Controls.size()> ordered;
    std::ranges::transform(Form1Controls, ordered.begin(), [](const ControlLayout& control) { return &control; });
    std::ranges::sort(ordered, {}, &ControlLayout::tabIndex);
    return ordered;
}

const ControlLayout& controlNamed(std::wstring_view name)
{
    return *std::ranges::find(Form1Controls, name, &ControlLayout::name);
}

std::size_t indexOf(PictureId picture)
{
    return static_cast<std::size_t>(std::ranges::find(Pictures, picture, &PictureLayout::id) - Pictures.begin());
}

// The pictures for densities other than 96 dpi are drawn at twice the size.
constexpr int TwiceTheSize = 2;

// The face of a button inside its edge.
RECT faceOf(const RECT& button, int dpi)
{
    RECT face = button;
    ::InflateRect(&face, -lineWidthAt(dpi), -lineWidthAt(dpi));
    return face;
}

// How a picture drawn at twice the size is derived for a screen of the given density. The
// background and the weather pictures are sampled on the window's own pixels: each pixel shows the
// part of the picture it covers where the picture lies at 96 dpi, so that a weather button meets the
// panel painted beneath it to the pixel. ABOUT is its own size scaled.
Resampling resamplingAt(const PictureLayout& picture, int dpi)
{
    if (picture.fit == PictureFit::Centred) {
        const RECT own = atDensity({0, 0, picture.width, picture.height}, dpi);
        return {own.right, own.bottom, {0, TwiceTheSize * picture.width, own.right},
                {0, TwiceTheSize * picture.height, own.bottom}};
    }
    RECT shown = atDensity({0, 0, picture.width, picture.height}, dpi);
    POINT origin{0, 0};  // where the picture lies at 96 dpi
    if (picture.fit == PictureFit::ButtonFace) {
        const auto button = std::ranges::find(Form1Controls, picture.id, &ControlLayout::picture);
        shown = faceOf(controlRect(*button, dpi), dpi);
        const RECT face96 = faceOf(controlRect(*button, DesignDpi), DesignDpi);
        origin = {face96.left, face96.top};
    }
    // The pixel at x covers [x * 96 / dpi, (x + 1) * 96 / dpi) of the 96-dpi layout: of the picture,
    // twice that, less its origin. In 1/dpi parts of a pixel of the picture:
    const auto along = [&](LONG shownStart, LONG originAt96) {
        const long long first = static_cast<long long>(shownStart) * DesignDpi - static_cast<long long>(originAt96) * dpi;
        return Sampling{TwiceTheSize * first, TwiceTheSize * DesignDpi, dpi};
    };
    return {shown.right - shown.left, shown.bottom - shown.top, along(shown.left, origin.x),
            along(shown.top, origin.y)};
}

std::span<const std::uint8_t> resourceBytes(HINSTANCE instance, int id)
{
    const HRSRC found = ::FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    const HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::DecodePicture, L"", L"");
    }
    return {static_cast<const std::uint8_t*>(data), ::SizeofResource(instance, found)};
}

void drawPicture(HDC dc, const Picture& picture, int x, int y)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(picture.width), static_cast<DWORD>(picture.height), 0, 0, 0,
                        static_cast<UINT>(picture.height), picture.pixels.data(), &info, DIB_RGB_COLORS);
}

void fill(HDC dc, RECT area, COLORREF colour)
{
    ::SetDCBrushColor(dc, colour);
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

// An edge `width` pixels wide: `topLeft` along the top and left, `bottomRight` along the bottom and
// right, which own the two far corners.
void drawEdge(HDC dc, const RECT& area, COLORREF topLeft, COLORREF bottomRight, int width)
{
    fill(dc, {area.left, area.top, area.right - width, area.top + width}, topLeft);
    fill(dc, {area.left, area.top, area.left + width, area.bottom - width}, topLeft);
    fill(dc, {area.left, area.bottom - width, area.right, area.bottom}, bottomRight);
    fill(dc, {area.right - width, area.top, area.right, area.bottom}, bottomRight);
}

// Our buttons are the system's push buttons without double-click messages: an owner-drawn
// button would turn the second of two quick clicks into BN_DOUBLECLICKED instead of a click.
void registerButtonClass(HINSTANCE instance)
{
    WNDCLASSEXW button{};
    button.cbSize = sizeof button;
    ::GetClassInfoExW(nullptr, L"Button", &button);
    button.style &= ~CS_DBLCLKS;
    button.hInstance = instance;
    button.lpszClassName = ButtonClass;
    ::RegisterClassExW(&button);
}

void registerWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = procedure;
    form.hInstance = instance;
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    form.lpszClassName = WindowClass;
    ::RegisterClassExW(&form);
}

// The program's icon in the size the system wants; shared icons belong to the system's cache.
HICON programIcon(HINSTANCE instance, int widthMetric, int heightMetric)
{
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(NIMBORA_ICON_GROUP), IMAGE_ICON,
                                           ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric),
                                           LR_SHARED));
}

// The window's outer rectangle for the layout's client size at the density, centred in the primary
// screen's work area (clear of the taskbar) and never pushed off its top-left corner.
RECT centredWindowRect(int dpi)
{
    const RECT frame = frameAround(clientSize(dpi), WindowStyle, WindowExStyle, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = std::max(work.left, work.left + (work.right - work.left - width) / 2);
    const int top = std::max(work.top, work.top + (work.bottom - work.top - height) / 2);
    return {left, top, left + width, top + height};
}

} // namespace

void runCommand(PlatformServices& platform, std::wstring_view intent, const std::function<void()>& command)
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

Form1::Form1(HINSTANCE instance, Win32Platform& platform)
    : instance_(instance), platform_(platform), dpi_(systemDpi())
{
    picturesAt(dpi_);
    registerButtonClass(instance_);
    registerWindowClass(instance_, &Form1::windowProcedure);
    const RECT frame = centredWindowRect(dpi_);
    const std::wstring caption{Form1Layout.caption};
    ::CreateWindowExW(WindowExStyle, WindowClass, caption.c_str(), WindowStyle | WS_CLIPCHILDREN, frame.left,
                      frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance_,
                      this);
    if (!window_) {
        const DWORD error = ::GetLastError();
        throw makePlatformError(error, Operation::RunCommand, L"", L"");
    }
    // The window takes the density of the screen it opened on, which need not be the main screen's.
    if (const int dpi = windowDpi(window_); dpi != dpi_) {
        picturesAt(dpi);
        dpi_ = dpi;
        const RECT moved = centredWindowRect(dpi_);
        ::SetWindowPos(window_, nullptr, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(programIcon(instance_, SM_CXICON, SM_CYICON)));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(programIcon(instance_, SM_CXSMICON, SM_CYSMICON)));
    platform_.setOwnerWindow(window_);
    useLabelFontFor(dpi_);
    createControls();
}

Form1::~Form1()
{
    if (window_) ::DestroyWindow(window_);
}

void Form1::createControls()
{
    for (const ControlLayout* layout : controlsInTabOrder()) {
        const ControlLayout& control = *layout;
        const bool isButton = control.kind == ControlKind::PushButton;
        // Clipping siblings keeps the label from painting over Command1 where they overlap.
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
                            (isButton ? WS_TABSTOP | BS_OWNERDRAW : SS_OWNERDRAW);
        const std::wstring caption{control.caption};
        const RECT area = controlRect(control, dpi_);
        const HWND child = ::CreateWindowExW(0, isButton ? ButtonClass : L"Static", caption.c_str(), style, area.left,
                                             area.top, area.right - area.left, area.bottom - area.top, window_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance_,
                                             nullptr);
        if (!child) {
            const DWORD error = ::GetLastError();
            throw makePlatformError(error, Operation::RunCommand, L"", L"");
        }
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_), FALSE);
    }
    // The focus starts on the first control in tab order that takes it.
    for (const ControlLayout* control : controlsInTabOrder()) {
        if (control->kind != ControlKind::PushButton) continue;
        focusedControl_ = ::GetDlgItem(window_, control->id);
        break;
    }
}

// Moved, not made anew: the focus and a pressed button stay as they are.
void Form1::placeControls()
{
    for (const ControlLayout& control : Form1Controls) {
        const HWND child = ::GetDlgItem(window_, control.id);
        const RECT area = controlRect(control, dpi_);
        ::SetWindowPos(child, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_), FALSE);
    }
}

// The label uses the system's dialog font, which is made for the system's density; on a screen of
// another density it uses the same font at that screen's size.
void Form1::useLabelFontFor(int dpi)
{
    const auto dialogFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    const int fontDpi = systemDpi();
    if (dpi == fontDpi) {
        labelFont_ = dialogFont;
        scaledLabelFont_.reset();
        return;
    }
    LOGFONTW font{};
    ::GetObjectW(dialogFont, sizeof font, &font);
    font.lfHeight = ::MulDiv(font.lfHeight, dpi, fontDpi);
    font.lfWidth = ::MulDiv(font.lfWidth, dpi, fontDpi);
    UniqueHandle<GdiObjectTraits<HFONT>> scaled{::CreateFontIndirectW(&font)};
    labelFont_ = scaled ? scaled.get() : dialogFont;
    scaledLabelFont_ = std::move(scaled);
}

// The pictures as shown at a density: at 96 dpi the pictures drawn for it, at any other each one
// derived at its size there from the pictures drawn at twice the size. Each density's are made once.
const Form1::PictureSet& Form1::picturesAt(int dpi)
{
    if (const auto made = pictures_.find(dpi); made != pictures_.end()) return made->second;
    PictureSet set;
    for (std::size_t index = 0; index < Pictures.size(); ++index) {
        const PictureLayout& layout = Pictures[index];
        if (dpi == DesignDpi) {
            set[index] = platform_.decodePicture(resourceBytes(instance_, layout.resource));
        } else {
            set[index] = platform_.decodePicture(resourceBytes(instance_, layout.resourceAtTwice), resamplingAt(layout, dpi));
        }
    }
    return pictures_.emplace(dpi, std::move(set)).first->second;
}

int Form1::run(int showCommand)
{
    ::ShowWindow(window_, showCommand);
    // Activation passes the focus on (WM_SETFOCUS below), but a window started behind another
    // program's is not activated; its first control must hold the focus all the same.
    ::SetFocus(focusedControl_);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Gives the window a dialog's keyboard: Tab between buttons, Space and Enter to click.
        if (::IsDialogMessageW(window_, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK Form1::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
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

LRESULT Form1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers the whole client area
    case WM_PAINT: onPaint(); return 0;
    case WM_DRAWITEM: onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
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
    case MessageDpiChanged: {
        // Moved to a screen of another density: Windows suggests where the window goes.
        const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
        const int dpi = LOWORD(wParam);
        runCommand(platform_, L"show the launcher at the screen's density", [&] { onDpiChanged(dpi, suggested); });
        return 0;
    }
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void Form1::onPaint()
{
    const PaintScope paint{window_};
    const HDC dc = paint.dc();
    const Picture& background = picture(Form1Layout.picture);
    drawPicture(dc, background, 0, 0);
    RECT client;
    ::GetClientRect(window_, &client);
    fill(dc, {background.width, 0, client.right, client.bottom}, ::GetSysColor(COLOR_BTNFACE));
    fill(dc, {0, background.height, client.right, client.bottom}, ::GetSysColor(COLOR_BTNFACE));
}

void Form1::onDpiChanged(int dpi, const RECT& suggested)
{
    picturesAt(dpi);  // first, so that a failure leaves the window as it was
    dpi_ = dpi;
    useLabelFontFor(dpi_);
    ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    placeControls();
    // Every control shows the pictures of the new density, moved or not.
    ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Form1::onDrawItem(const DRAWITEMSTRUCT& item) const
{
    const ControlLayout* control = findControl(static_cast<int>(item.CtlID));
    if (!control) return;
    if (control->kind == ControlKind::PushButton) drawButton(item, *control);
    else drawLabel(item, *control);
}

// Unpressed, a weather button shows exactly the panel painted beneath it; pressed, it takes the
// classic sunken look with the picture moved by one pixel.
void Form1::drawButton(const DRAWITEMSTRUCT& item, const ControlLayout& control) const
{
    const HDC dc = item.hDC;
    const RECT& area = item.rcItem;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const bool pressed = item.itemState & ODS_SELECTED;

    const int line = lineWidthAt(dpi_);

    const COLORREF face = control.backColour == DefaultColour ? ::GetSysColor(COLOR_BTNFACE) : control.backColour;
    fill(dc, area, face);
    const Picture& shown = picture(control.picture);
    const int shift = pressed ? line : 0;
    {
        const SavedDcState unclipped{dc};
        ::IntersectClipRect(dc, area.left + line, area.top + line, area.right - line, area.bottom - line);
        drawPicture(dc, shown, area.left + (width - shown.width) / 2 + shift,
                    area.top + (height - shown.height) / 2 + shift);
    }

    if (pressed) drawEdge(dc, area, ButtonEdgeDark, ButtonEdgeLight, line);
    else drawEdge(dc, area, ButtonEdgeLight, ButtonEdgeDark, line);

    if (item.itemState & ODS_FOCUS) {
        const SavedDcState unchanged{dc};
        // The dotted line takes its two colours from the text and background colours.
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        // As wide as the edge: one dotted rectangle inside the other.
        RECT focus = area;
        ::InflateRect(&focus, -roundedAt(FocusRectInset, dpi_), -roundedAt(FocusRectInset, dpi_));
        for (int ring = 0; ring < line; ++ring, ::InflateRect(&focus, -1, -1)) ::DrawFocusRect(dc, &focus);
    }
}

// The label has no box of its own: the artwork beneath it, then its text.
void Form1::drawLabel(const DRAWITEMSTRUCT& item, const ControlLayout& control) const
{
    const HDC dc = item.hDC;
    const RECT area = controlRect(control, dpi_);
    drawPicture(dc, picture(Form1Layout.picture), item.rcItem.left - area.left, item.rcItem.top - area.top);
    const SavedDcState unchanged{dc};
    ::SelectObject(dc, labelFont_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_ACTIVEBORDER));
    RECT text = item.rcItem;
    ::DrawTextW(dc, control.caption.data(), static_cast<int>(control.caption.size()), &text,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// The pictures of the window's density are always made before it is drawn at that density.
const Picture& Form1::picture(PictureId id) const { return pictures_.find(dpi_)->second[indexOf(id)]; }

// Enter clicks the focused button, as it does in a dialog whose default button follows the focus.
LRESULT Form1::defaultButtonId() const
{
    const HWND focus = ::GetFocus();
    if (!focus || ::GetParent(focus) != window_) return 0;
    const ControlLayout* control = findControl(::GetDlgCtrlID(focus));
    if (!control || control->kind != ControlKind::PushButton) return 0;
    return MAKELRESULT(control->id, DC_HASDEFID);
}

void Form1::onCommand(int controlId, int notification)
{
    if (notification != BN_CLICKED) return;
    struct ClickWiring {
        std::wstring_view control;
        void (Form1::*handler)();
        std::wstring_view intent;  // in the words of an error report
    };
    static const std::array<ClickWiring, 4> wiring{{
        {L"Command1", &Form1::Command1_Click, L"show the About message"},
        {L"Command2", &Form1::Command2_Click, L"switch to Fine"},
        {L"Command3", &Form1::Command3_Click, L"switch to Rain"},
        {L"Command4", &Form1::Command4_Click, L"switch to Snow"},
    }};
    for (const ClickWiring& click : wiring) {
        if (controlNamed(click.control).id == controlId) runCommand(platform_, click.intent, [&] { (this->*click.handler)(); });
    }
}

void Form1::Command1_Click() { ShowAboutMessage(platform_); }
void Form1::Command2_Click() { LaunchWithWeather(platform_, WeatherPreset::Fine); }
void Form1::Command3_Click() { LaunchWithWeather(platform_, WeatherPreset::Rain); }
void Form1::Command4_Click() { LaunchWithWeather(platform_, WeatherPreset::Snow); }

} // namespace nimbora

#include "window/Form1.h"

#include "launch/WeatherLaunch.h"
#include "platform/SystemError.h"
#include "window/AboutMessage.h"
#include "window/PaintScopes.h"
#include "window/PictureDrawing.h"
#include "window/StartStamps.h"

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

// How a picture is shown at a density: at 96 dpi the picture drawn for it as it is, at any other the
// one drawn at twice the size, derived.
Resampling samplingAt(const PictureLayout& picture, int dpi)
{
    if (dpi == DesignDpi) return {picture.width, picture.height, {0, 1, 1}, {0, 1, 1}};
    return resamplingAt(picture, dpi);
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

// The program's icon in the size the system wants. Not a shared icon: the system's cache hands back
// the first size asked for, whatever size is asked for next.
UniqueIcon programIcon(HINSTANCE instance, int widthMetric, int heightMetric)
{
    return UniqueIcon{static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(NIMBORA_ICON_GROUP), IMAGE_ICON,
                                                      ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric), 0))};
}

RECT workAreaOf(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(monitor, &info)) return info.rcWork;
    // No monitor to ask (a session still setting up its screens): the main screen's work area.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// What the frame adds to the client area's width and height at the screen's density.
SIZE frameExtent(int screenDpi)
{
    const RECT frame = frameAround({0, 0}, WindowStyle, WindowExStyle, screenDpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// A rectangle of that size centred in `area`; where it is larger, from the same top-left corner.
RECT centredIn(const RECT& area, SIZE size)
{
    const LONG left = area.left + std::max<LONG>(0, (area.right - area.left - size.cx) / 2);
    const LONG top = area.top + std::max<LONG>(0, (area.bottom - area.top - size.cy) / 2);
    return {left, top, left + size.cx, top + size.cy};
}

bool fitsIn(const RECT& area, SIZE size) { return size.cx <= area.right - area.left && size.cy <= area.bottom - area.top; }

// The rectangle moved as little as it takes to lie inside `area`; where it is larger, its top-left
// corner is the area's, so that the caption can still be reached.
RECT movedInside(RECT placed, const RECT& area)
{
    const auto shift = [](LONG start, LONG end, LONG areaStart, LONG areaEnd) {
        return std::max<LONG>(std::min<LONG>(0, areaEnd - end), areaStart - start);
    };
    ::OffsetRect(&placed, shift(placed.left, placed.right, area.left, area.right),
                 shift(placed.top, placed.bottom, area.top, area.bottom));
    return placed;
}

bool sameRect(const RECT& one, const RECT& other) { return ::EqualRect(&one, &other) != FALSE; }

// How wide a line of text is in the font, on the screen.
int textWidth(HFONT font, std::wstring_view text)
{
    const ScreenDc screen;
    const SavedDcState unchanged{screen.dc()};
    ::SelectObject(screen.dc(), font);
    SIZE extent{};
    ::GetTextExtentPoint32W(screen.dc(), text.data(), static_cast<int>(text.size()), &extent);
    return extent.cx;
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
    : instance_(instance), platform_(platform), screenDpi_(systemDpi())
{
    // A new window opens on the main screen.
    const RECT mainWork = workAreaOf(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
    Placement placement = placementAround(mainWork, mainWork);
    stamps::note(stamps::ScreenRead);
    dpi_ = placement.layoutDpi;
    systemButtonProcedure_ = registerButtonClass(instance_, &Form1::buttonProcedure);
    registerWindowClass(instance_, &Form1::windowProcedure);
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
    screenDpi_ = windowDpi(window_);
    const RECT work = workAreaOf(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY));
    placement = placementAround(work, work);
    dpi_ = placement.layoutDpi;
    RECT made;
    ::GetWindowRect(window_, &made);
    if (!sameRect(made, placement.frame))
        ::SetWindowPos(window_, nullptr, placement.frame.left, placement.frame.top,
                       placement.frame.right - placement.frame.left, placement.frame.bottom - placement.frame.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    // The caption shows the small icon; the large one (the task switcher's) comes once the window is drawn.
    smallIcon_ = programIcon(instance_, SM_CXSMICON, SM_CYSMICON);
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    platform_.setOwnerWindow(window_);
    useLabelFontFor(dpi_);
    createControls();
    stamps::note(stamps::WindowCreated);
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

// The window laid out at the largest density, up to the screen's, at which it fits in the work area,
// and centred on `around` (centred in the work area, it lies inside it). Where even the smallest
// layout does not fit, at the work area's top-left corner, where its caption and first controls show.
Form1::Placement Form1::placementAround(const RECT& work, const RECT& around) const
{
    const SIZE frame = frameExtent(screenDpi_);
    const int layoutDpi = fittingDpi(screenDpi_, frame, {work.right - work.left, work.bottom - work.top});
    const SIZE client = clientSize(layoutDpi);
    const SIZE size{client.cx + frame.cx, client.cy + frame.cy};
    if (!fitsIn(work, size)) return {layoutDpi, {work.left, work.top, work.left + size.cx, work.top + size.cy}};
    return {layoutDpi, centredIn(around, size)};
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
    if (!newLayout) return;
    useLabelFontFor(dpi_);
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
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_), FALSE);
    }
}

// The label uses the system's dialog font at the density it is drawn at. Where that font is wider
// than the one the layout was made for (Wine's is), it takes a smaller size of it, so that the whole
// text shows left of Command1, which covers the label's right end, clear of its edge; never smaller
// than 7 points at 96 dpi, scaled with the layout like everything else.
void Form1::useLabelFontFor(int dpi)
{
    constexpr int SmallestHeight = 9;  // pixels at 96 dpi: 7 points
    constexpr int Clearance = 2;       // pixels at 96 dpi
    const ControlLayout& label = controlNamed(L"Label1");
    const int room =
        controlRect(controlNamed(L"Command1"), dpi).left - controlRect(label, dpi).left - roundedAt(Clearance, dpi);
    const auto dialogFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW font{};
    ::GetObjectW(dialogFont, sizeof font, &font);
    const int fontDpi = systemDpi();
    if (dpi == fontDpi && textWidth(dialogFont, label.caption) <= room) {
        labelFont_ = dialogFont;
        scaledLabelFont_.reset();
        return;
    }
    // A negative height is the letters' own, a positive one the whole line's: each keeps its sign.
    const int sign = font.lfHeight < 0 ? -1 : 1;
    const int largest = std::abs(::MulDiv(font.lfHeight, dpi, fontDpi));
    const int smallest = std::min(largest, std::max(1, scaledDown(SmallestHeight, dpi)));
    font.lfWidth = ::MulDiv(font.lfWidth, dpi, fontDpi);
    UniqueHandle<GdiObjectTraits<HFONT>> chosen;
    for (int height = largest; height >= smallest; --height) {
        font.lfHeight = sign * height;
        UniqueHandle<GdiObjectTraits<HFONT>> candidate{::CreateFontIndirectW(&font)};
        if (!candidate) break;
        chosen = std::move(candidate);
        if (textWidth(chosen.get(), label.caption) <= room) break;
    }
    labelFont_ = chosen ? chosen.get() : dialogFont;
    scaledLabelFont_ = std::move(chosen);
}

// The JPEG stream a picture is decoded from at the window's density.
std::span<const std::uint8_t> Form1::streamOf(const PictureLayout& picture) const
{
    return resourceBytes(instance_, dpi_ == DesignDpi ? picture.resource : picture.resourceAtTwice);
}

// Decodes one of the pictures as shown at the window's density, and draws it as it comes.
void Form1::drawPicture(HDC dc, PictureId id, POINT at, const RECT* keep, Picture* kept,
                        const std::vector<RECT>* shownParts)
{
    const PictureLayout& layout = Pictures[indexOf(id)];
    PictureDrawing drawing{dc, at, band_, keep, kept};
    if (shownParts) drawing.showOnly(*shownParts);
    platform_.decodePicture(streamOf(layout), samplingAt(layout, dpi_), drawing);
}

// A button's picture. Once the window has been drawn, the last button's is kept: a click draws its
// button again and again (taking the focus, pressed, let go), which must not decode it each time.
void Form1::drawButtonPicture(HDC dc, PictureId id, POINT at)
{
    if (!firstLookDrawn_) {
        drawPicture(dc, id, at);
        return;
    }
    if (lastButtonPicture_.id != id || lastButtonPicture_.dpi != dpi_) {
        const PictureLayout& layout = Pictures[indexOf(id)];
        lastButtonPicture_ = {id, dpi_, platform_.decodePicture(streamOf(layout), samplingAt(layout, dpi_))};
    }
    drawWholePicture(dc, lastButtonPicture_.picture, at.x, at.y);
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
    firstLookDrawn_ = true;
    bigIcon_ = programIcon(instance_, SM_CXICON, SM_CYICON);
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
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

// The picture buttons' procedure: the system's, but for the questions of screen readers. The button
// finds its window through its parent, which is made before it and outlives it.
LRESULT CALLBACK Form1::buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<Form1*>(::GetWindowLongPtrW(::GetParent(button), GWLP_USERDATA));
    if (!form) return ::DefWindowProcW(button, message, wParam, lParam);
    if (message == WM_GETOBJECT) {
        LRESULT answer = 0;
        runCommand(form->platform_, L"answer a screen reader", [&] { answer = form->onGetObject(button, wParam, lParam); });
        if (answer) return answer;
    }
    return ::CallWindowProcW(form->systemButtonProcedure_, button, message, wParam, lParam);
}

// A screen reader asks for the button as a whole: its client object. Every other object (its
// window, caret, scroll bars) is the system's.
LRESULT Form1::onGetObject(HWND button, WPARAM flags, LPARAM objectId)
{
    if (static_cast<DWORD>(objectId) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
    const ControlLayout* control = findControl(::GetDlgCtrlID(button));
    if (!control) return 0;
    if (!screenReaders_) screenReaders_.emplace();
    return screenReaders_->answerFor(button, flags, control->accessibleName);
}

LRESULT Form1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers the whole client area
    case WM_PAINT: runCommand(platform_, L"show the launcher's pictures", [&] { onPaint(); }); return 0;
    case WM_DRAWITEM:
        runCommand(platform_, L"show the launcher's pictures",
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
    case MessageDpiChanged: {
        // Moved to a screen of another density: Windows suggests where the window goes.
        const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
        const int dpi = LOWORD(wParam);
        runCommand(platform_, L"show the launcher at the screen's density", [&] { onDpiChanged(dpi, suggested); });
        return 0;
    }
    case WM_DISPLAYCHANGE:
        runCommand(platform_, L"fit the launcher to the screen", [&] { onScreenChanged(); });
        break;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA) runCommand(platform_, L"fit the launcher to the screen", [&] { onScreenChanged(); });
        break;
    case WM_GETMINMAXINFO: onGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void Form1::onPaint()
{
    const PaintScope paint{window_};
    const HDC dc = paint.dc();
    // The controls cover most of the background: only what shows between them is made of it. The
    // label draws its text over the artwork beneath it, which is kept for it as it goes by.
    const std::vector<RECT> shown = partsNotCovered(paint.area(), visibleControlAreas());
    const RECT label = controlRect(controlNamed(L"Label1"), dpi_);
    labelBackdropDpi_ = 0;
    drawPicture(dc, Form1Layout.picture, {0, 0}, &label, &labelBackdrop_, &shown);
    labelBackdropDpi_ = dpi_;
    const Resampling background = samplingAt(Pictures[indexOf(Form1Layout.picture)], dpi_);
    RECT client;
    ::GetClientRect(window_, &client);
    fill(dc, {background.width, 0, client.right, client.bottom}, ::GetSysColor(COLOR_BTNFACE));
    fill(dc, {0, background.height, client.right, client.bottom}, ::GetSysColor(COLOR_BTNFACE));
    stamps::note(stamps::Painted);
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
    screenDpi_ = dpi;
    const RECT work = workAreaOf(::MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
    Placement placement = placementAround(work, suggested);
    // Made smaller to fit, it is also moved inside the work area. A window that fits goes where
    // Windows suggests, even across the edge of a screen, where the user may be dragging it.
    if (placement.layoutDpi < dpi) placement.frame = movedInside(placement.frame, work);
    moveTo(placement);
}

// The screen or its work area changed size (a taskbar moved, the resolution changed): the window
// fits in it again, where it was as far as it can.
void Form1::onScreenChanged()
{
    RECT now;
    ::GetWindowRect(window_, &now);
    const RECT work = workAreaOf(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
    Placement placement = placementAround(work, now);
    placement.frame = movedInside(placement.frame, work);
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
    const ControlLayout* control = findControl(static_cast<int>(item.CtlID));
    if (!control) return;
    if (control->kind == ControlKind::PushButton) drawButton(item, *control);
    else drawLabel(item, *control);
    stamps::note(stamps::Painted, 1 + static_cast<int>(control - Form1Controls.data()));
}

// Unpressed, a weather button shows exactly the panel painted beneath it; pressed, it takes the
// classic sunken look with the picture moved by one pixel.
void Form1::drawButton(const DRAWITEMSTRUCT& item, const ControlLayout& control)
{
    const HDC dc = item.hDC;
    const RECT& area = item.rcItem;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const bool pressed = item.itemState & ODS_SELECTED;

    const int line = lineWidthAt(dpi_);
    const int shift = pressed ? line : 0;
    const Resampling picture = samplingAt(Pictures[indexOf(control.picture)], dpi_);
    const POINT at{area.left + (width - picture.width) / 2 + shift, area.top + (height - picture.height) / 2 + shift};
    const RECT inside{area.left + line, area.top + line, area.right - line, area.bottom - line};
    // The face shows only where the picture leaves some of it: pressed, a weather picture leaves a
    // strip at the top and left.
    const bool covered = at.x <= inside.left && at.y <= inside.top && at.x + picture.width >= inside.right &&
                         at.y + picture.height >= inside.bottom;
    if (!covered) {
        const COLORREF face = control.backColour == DefaultColour ? ::GetSysColor(COLOR_BTNFACE) : control.backColour;
        fill(dc, area, face);
    }
    {
        const SavedDcState unclipped{dc};
        ::IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
        drawButtonPicture(dc, control.picture, at);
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

// The label has no box of its own: the artwork beneath it, then its text. The window keeps that
// artwork for it as it draws its own; drawn before the window at this density, the label reads it.
void Form1::drawLabel(const DRAWITEMSTRUCT& item, const ControlLayout& control)
{
    const HDC dc = item.hDC;
    const RECT area = controlRect(control, dpi_);
    if (labelBackdropDpi_ != dpi_) {
        drawPicture(nullptr, Form1Layout.picture, {0, 0}, &area, &labelBackdrop_);
        labelBackdropDpi_ = dpi_;
    }
    drawWholePicture(dc, labelBackdrop_, std::max<LONG>(area.left, 0) - area.left, std::max<LONG>(area.top, 0) - area.top);
    const SavedDcState unchanged{dc};
    ::SelectObject(dc, labelFont_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_ACTIVEBORDER));
    RECT text = item.rcItem;
    ::DrawTextW(dc, control.caption.data(), static_cast<int>(control.caption.size()), &text,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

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

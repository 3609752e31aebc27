#include "window/FormPainter.h"

#include "platform/SystemError.h"
#include "window/Density.h"
#include "window/PaintScopes.h"
#include "window/PictureDrawing.h"
#include "window/PictureSampling.h"
#include "window/StartStamps.h"

#include <algorithm>

namespace nimbora {
namespace {

constexpr int FocusRectInset = 3;  // pixels at 96 dpi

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

// The dotted focus mark, as wide as the edge: one dotted rectangle inside the other.
void drawFocusMark(HDC dc, const RECT& button, int dpi)
{
    const SavedDcState unchanged{dc};
    // The dotted line takes its two colours from the text and background colours.
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    RECT focus = button;
    ::InflateRect(&focus, -roundedAt(FocusRectInset, dpi), -roundedAt(FocusRectInset, dpi));
    for (int ring = 0; ring < lineWidthAt(dpi); ++ring, ::InflateRect(&focus, -1, -1)) ::DrawFocusRect(dc, &focus);
}

} // namespace

void FormPainter::paintWindow(HDC dc, const RECT& area, const RECT& client, std::span<const RECT> controlsShown, int dpi)
{
    // The controls cover most of the background: only what shows between them is made of it. The
    // label draws its text over the artwork beneath it, which is kept for it as it goes by.
    const std::vector<RECT> shown = partsNotCovered(area, controlsShown);
    const RECT label = controlRect(controlNamed(L"Label1"), dpi);
    labelBackdropDpi_ = 0;
    drawPicture(dc, Form1Layout.picture, dpi, {0, 0}, &label, &labelBackdrop_, shown);
    labelBackdropDpi_ = dpi;
    const Resampling background = samplingAt(pictureOf(Form1Layout.picture), dpi);
    fill(dc, {background.width, 0, client.right, client.bottom}, ::GetSysColor(COLOR_BTNFACE));
    fill(dc, {0, background.height, client.right, client.bottom}, ::GetSysColor(COLOR_BTNFACE));
    stamps::note(stamps::Painted);
}

void FormPainter::paintButton(const DRAWITEMSTRUCT& item, const ControlLayout& button, int dpi)
{
    const HDC dc = item.hDC;
    const RECT& area = item.rcItem;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const bool pressed = item.itemState & ODS_SELECTED;

    const int line = lineWidthAt(dpi);
    const int shift = pressed ? line : 0;
    const Resampling picture = samplingAt(pictureOf(button.picture), dpi);
    const POINT at{area.left + (width - picture.width) / 2 + shift, area.top + (height - picture.height) / 2 + shift};
    const RECT inside{area.left + line, area.top + line, area.right - line, area.bottom - line};
    // The face shows only where the picture leaves some of it: pressed, a weather picture leaves a
    // strip at the top and left.
    const bool covered = at.x <= inside.left && at.y <= inside.top && at.x + picture.width >= inside.right &&
                         at.y + picture.height >= inside.bottom;
    if (!covered) {
        const COLORREF face = button.backColour == DefaultColour ? ::GetSysColor(COLOR_BTNFACE) : button.backColour;
        fill(dc, area, face);
    }
    {
        const SavedDcState unclipped{dc};
        ::IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
        drawButtonPicture(dc, button.picture, dpi, at);
    }

    if (pressed) drawEdge(dc, area, ButtonEdgeDark, ButtonEdgeLight, line);
    else drawEdge(dc, area, ButtonEdgeLight, ButtonEdgeDark, line);
    if (item.itemState & ODS_FOCUS) drawFocusMark(dc, area, dpi);
}

// The label has no box of its own. The window keeps the artwork beneath it as it draws its own;
// drawn before the window at this density, the label reads it.
void FormPainter::paintLabel(const DRAWITEMSTRUCT& item, const ControlLayout& label, int dpi, HFONT font)
{
    const HDC dc = item.hDC;
    const RECT area = controlRect(label, dpi);
    if (labelBackdropDpi_ != dpi) {
        drawPicture(nullptr, Form1Layout.picture, dpi, {0, 0}, &area, &labelBackdrop_);
        labelBackdropDpi_ = dpi;
    }
    drawWholePicture(dc, labelBackdrop_, std::max<LONG>(area.left, 0) - area.left, std::max<LONG>(area.top, 0) - area.top);
    const SavedDcState unchanged{dc};
    ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_ACTIVEBORDER));
    RECT text = item.rcItem;
    ::DrawTextW(dc, label.caption.data(), static_cast<int>(label.caption.size()), &text,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// The JPEG stream a picture is decoded from at a density.
std::span<const std::uint8_t> FormPainter::streamOf(const PictureLayout& picture, int dpi) const
{
    return resourceBytes(instance_, dpi == DesignDpi ? picture.resource : picture.resourceAtTwice);
}

// Decodes one of the pictures as shown at the density, and draws it as it comes.
void FormPainter::drawPicture(HDC dc, PictureId id, int dpi, POINT at, const RECT* keep, Picture* kept,
                              std::optional<std::span<const RECT>> shownParts)
{
    const PictureLayout& layout = pictureOf(id);
    PictureDrawing drawing{dc, at, band_, keep, kept};
    if (shownParts) drawing.showOnly(*shownParts);
    platform_.decodePicture(streamOf(layout, dpi), samplingAt(layout, dpi), drawing);
}

void FormPainter::drawButtonPicture(HDC dc, PictureId id, int dpi, POINT at)
{
    if (!keepButtonPictures_) {
        drawPicture(dc, id, dpi, at);
        return;
    }
    if (lastButtonPicture_.id != id || lastButtonPicture_.dpi != dpi) {
        const PictureLayout& layout = pictureOf(id);
        lastButtonPicture_ = {id, dpi, platform_.decodePicture(streamOf(layout, dpi), samplingAt(layout, dpi))};
    }
    drawWholePicture(dc, lastButtonPicture_.picture, at.x, at.y);
}

} // namespace nimbora

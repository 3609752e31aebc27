#pragma once

#include "platform/Picture.h"
#include "platform/PlatformServices.h"
#include "window/Layout.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nimbora {

// How the launcher's window and its controls are drawn, at the density the layout is drawn at: the
// background artwork where no control covers it, the picture buttons and the version label. The
// pictures are decoded as they are drawn, a band of rows at a time, and never held whole, but for
// two kept to be drawn again soon: the artwork beneath the label, which the label draws its text
// over, and, once the window has been drawn, the picture of the button drawn last, which a click
// draws again and again (taking the focus, pressed, let go).
class FormPainter {
public:
    FormPainter(HINSTANCE instance, PlatformServices& platform) : instance_(instance), platform_(platform) {}
    FormPainter(const FormPainter&) = delete;
    FormPainter& operator=(const FormPainter&) = delete;

    // The window's own part of `area` (WM_PAINT): the background artwork where none of the controls
    // shown covers it, and the window's colour beyond the artwork's edge.
    void paintWindow(HDC dc, const RECT& area, const RECT& client, std::span<const RECT> controlsShown, int dpi);
    // A picture button as it is now (WM_DRAWITEM): unpressed, a weather button shows exactly the panel
    // painted beneath it; pressed, it takes the classic sunken look with the picture moved by one pixel.
    void paintButton(const DRAWITEMSTRUCT& item, const ControlLayout& button, int dpi);
    // The label (WM_DRAWITEM): the artwork beneath it, then its text in that font.
    void paintLabel(const DRAWITEMSTRUCT& item, const ControlLayout& label, int dpi, HFONT font);
    // From now on the picture of the button drawn last is kept.
    void keepButtonPictures() noexcept { keepButtonPictures_ = true; }

private:
    struct KeptPicture {
        PictureId id = PictureId::None;
        int dpi = 0;  // 0: none kept
        Picture picture;
    };

    std::span<const std::uint8_t> streamOf(const PictureLayout& picture, int dpi) const;
    // `shownParts`: where the picture shows at all, where not all of it does.
    void drawPicture(HDC dc, PictureId id, int dpi, POINT at, const RECT* keep = nullptr, Picture* kept = nullptr,
                     std::optional<std::span<const RECT>> shownParts = std::nullopt);
    void drawButtonPicture(HDC dc, PictureId id, int dpi, POINT at);

    HINSTANCE instance_;
    PlatformServices& platform_;
    // Drawing a picture touches no memory but this band's, kept from one picture to the next.
    std::vector<std::uint32_t> band_;
    Picture labelBackdrop_;
    int labelBackdropDpi_ = 0;  // the density it was read at; 0: not read
    KeptPicture lastButtonPicture_;
    bool keepButtonPictures_ = false;
};

} // namespace nimbora

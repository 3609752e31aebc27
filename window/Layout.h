#pragma once

#include "platform/Texts.h"
#include "resources/AppIdentity.h"
#include "window/Density.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace nimbora {

// The layout is kept in twips, 1/1440 inch, which make 15 to a pixel at 96 dots per inch; at other
// densities the 96-dpi rectangles are scaled (window/Density.h).
inline constexpr int TwipsPerPixel = 15;
constexpr int pixels(int twips) { return twips / TwipsPerPixel; }

enum class ControlKind { PushButton, Label };
enum class PictureId { None, Background, Fine, Rain, Snow, About };

// Where a picture is shown: as the window's background from its top-left corner; filling the face
// of its button inside the edge; or centred on its button, and cut off where it is larger.
enum class PictureFit { Window, ButtonFace, Centred };

// Each picture is carried twice: drawn for 96 dpi, and at twice that size for other densities,
// where it is derived from the larger one at the screen's size.
struct PictureLayout {
    PictureId id;
    int resource;
    int resourceAtTwice;
    int width, height;  // pixels at 96 dpi
    PictureFit fit;
};

inline constexpr std::array<PictureLayout, 5> Pictures{{
    {PictureId::Background, NIMBORA_PICTURE_BACKGROUND, NIMBORA_PICTURE_BACKGROUND_2X, 506, 578, PictureFit::Window},
    {PictureId::Fine, NIMBORA_PICTURE_FINE, NIMBORA_PICTURE_FINE_2X, 471, 127, PictureFit::ButtonFace},
    {PictureId::Rain, NIMBORA_PICTURE_RAIN, NIMBORA_PICTURE_RAIN_2X, 471, 127, PictureFit::ButtonFace},
    {PictureId::Snow, NIMBORA_PICTURE_SNOW, NIMBORA_PICTURE_SNOW_2X, 471, 127, PictureFit::ButtonFace},
    {PictureId::About, NIMBORA_PICTURE_ABOUT, NIMBORA_PICTURE_ABOUT_2X, 88, 25, PictureFit::Centred},
}};

struct ControlLayout {
    std::wstring_view name;  // as in the form designer
    int id;                  // the control's id in WM_COMMAND
    ControlKind kind;
    int left, top, width, height;  // twips, relative to the client area
    int tabIndex;
    PictureId picture;
    std::wstring_view caption;
    std::uint32_t backColour;  // 0x00BBGGRR as COLORREF, or DefaultColour
    // What a screen reader calls a button, which shows its name only in its picture, in the player's
    // language; the label is read by its caption, whose words are fixed.
    TextId accessibleName;
};

inline constexpr std::uint32_t DefaultColour = 0xFFFFFFFF;
inline constexpr std::uint32_t White = 0x00FFFFFF;

struct FormLayout {
    std::wstring_view caption;
    int clientWidth, clientHeight;  // twips
    PictureId picture;
};

inline constexpr FormLayout Form1Layout{
    L"" NIMBORA_TITLE " by " NIMBORA_AUTHOR "  | " NIMBORA_DOMAIN,
    7605, 8670,
    PictureId::Background,
};

// The controls are created in tab order: earlier ones lie above later ones where they overlap
// (Command1 above Label1).
inline constexpr std::array<ControlLayout, 5> Form1Controls{{
    {L"Command1", 101, ControlKind::PushButton, 6120, 8280, 1095, 255, 0, PictureId::About, L"", White,
     TextId::NameAbout},
    {L"Command2", 102, ControlKind::PushButton, 240, 1920, 7095, 1935, 1, PictureId::Fine, L"", DefaultColour,
     TextId::NameFine},
    {L"Command3", 103, ControlKind::PushButton, 240, 3960, 7095, 1935, 2, PictureId::Rain, L"", DefaultColour,
     TextId::NameRain},
    {L"Command4", 104, ControlKind::PushButton, 240, 6000, 7095, 1935, 3, PictureId::Snow, L"", DefaultColour,
     TextId::NameSnow},
    {L"Label1", 105, ControlKind::Label, 4920, 8280, 1335, 255, 4, PictureId::None, L"Version 1.0.9.26", DefaultColour,
     TextId{}},
}};

// The layout's entries by what names them.
constexpr const PictureLayout& pictureOf(PictureId id) { return *std::ranges::find(Pictures, id, &PictureLayout::id); }
constexpr const ControlLayout& controlNamed(std::wstring_view name)
{
    return *std::ranges::find(Form1Controls, name, &ControlLayout::name);
}
constexpr const ControlLayout& controlShowing(PictureId picture)
{
    return *std::ranges::find(Form1Controls, picture, &ControlLayout::picture);
}
// Null for an id that is not one of the layout's controls.
constexpr const ControlLayout* controlWithId(int id)
{
    const auto found = std::ranges::find(Form1Controls, id, &ControlLayout::id);
    return found == Form1Controls.end() ? nullptr : &*found;
}

// A control's rectangle in the client area at the given density.
constexpr RECT controlRect(const ControlLayout& control, int dpi)
{
    return atDensity({pixels(control.left), pixels(control.top), pixels(control.left + control.width),
                      pixels(control.top + control.height)},
                     dpi);
}

// The client area at the given density.
constexpr SIZE clientSize(int dpi)
{
    const RECT client = atDensity({0, 0, pixels(Form1Layout.clientWidth), pixels(Form1Layout.clientHeight)}, dpi);
    return {client.right, client.bottom};
}

// The one-pixel edge of an unpressed picture button, light above and left, dark below and
// right; the background artwork paints the same edge around each weather panel.
inline constexpr std::uint32_t ButtonEdgeLight = 0x00ECE6E2;  // RGB(226, 230, 236)
inline constexpr std::uint32_t ButtonEdgeDark = 0x00342C28;   // RGB(40, 44, 52)

} // namespace nimbora

namespace nimbora {

// Begins the window's caption and is the title of every message box.
inline constexpr std::wstring_view ApplicationTitle = L"" NIMBORA_TITLE;

} // namespace nimbora

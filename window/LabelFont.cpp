#include "window/LabelFont.h"

#include "window/Density.h"
#include "window/Layout.h"
#include "window/PaintScopes.h"

#include <cstdlib>
#include <string_view>

namespace nimbora {
namespace {

constexpr int SmallestHeight = 9;  // pixels at 96 dpi: 7 points
constexpr int Clearance = 2;       // pixels at 96 dpi

// How wide a line of text is in the font, on the screen.
int textWidth(HFONT font, std::wstring_view text)
{
    const ScreenLikeDc screen;
    const SavedDcState unchanged{screen.dc()};
    ::SelectObject(screen.dc(), font);
    SIZE extent{};
    ::GetTextExtentPoint32W(screen.dc(), text.data(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

} // namespace

LabelFont LabelFont::forLayoutAt(int dpi)
{
    const ControlLayout& label = controlNamed(L"Label1");
    const int room =
        controlRect(controlNamed(L"Command1"), dpi).left - controlRect(label, dpi).left - roundedAt(Clearance, dpi);
    const auto dialogFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW font{};
    ::GetObjectW(dialogFont, sizeof font, &font);
    const int fontDpi = systemDpi();
    if (dpi == fontDpi && textWidth(dialogFont, label.caption) <= room) return {UniqueFont{}, dialogFont};
    // A negative height is the letters' own, a positive one the whole line's: each keeps its sign.
    const int sign = font.lfHeight < 0 ? -1 : 1;
    const int largest = std::abs(::MulDiv(font.lfHeight, dpi, fontDpi));
    const int smallest = std::min(largest, std::max(1, scaledDown(SmallestHeight, dpi)));
    font.lfWidth = ::MulDiv(font.lfWidth, dpi, fontDpi);
    UniqueFont chosen;
    for (int height = largest; height >= smallest; --height) {
        font.lfHeight = sign * height;
        UniqueFont candidate{::CreateFontIndirectW(&font)};
        if (!candidate) break;
        chosen = std::move(candidate);
        if (textWidth(chosen.get(), label.caption) <= room) break;
    }
    const HFONT shown = chosen ? chosen.get() : dialogFont;
    return {std::move(chosen), shown};
}

} // namespace nimbora

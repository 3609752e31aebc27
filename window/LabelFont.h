#pragma once

#include "platform/UniqueHandle.h"

#include <windows.h>

#include <utility>

namespace nimbora {

// The version label's font for the layout at a density: the system's dialog font at that density.
// Where that font is wider than the one the layout was made for (Wine's is), a smaller size of it,
// so that the whole text shows left of Command1, which covers the label's right end, clear of its
// edge; never smaller than 7 points at 96 dpi, scaled with the layout like everything else.
class LabelFont {
public:
    static LabelFont forLayoutAt(int dpi);
    LabelFont() = default;  // none yet

    HFONT get() const noexcept { return font_; }

private:
    LabelFont(UniqueFont scaled, HFONT font) : scaled_(std::move(scaled)), font_(font) {}

    UniqueFont scaled_;      // only where the dialog font itself does not serve
    HFONT font_ = nullptr;  // the dialog font, a stock object, or scaled_
};

} // namespace nimbora

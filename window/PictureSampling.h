#pragma once

#include "platform/Picture.h"
#include "window/Layout.h"

#include <windows.h>

namespace nimbora {

// Which pixels of its picture each pixel of the window shows at a density. At 96 dpi a picture is
// shown as it was drawn for it. At any other density it is derived from the one drawn at twice the
// size: the background and the weather pictures on the window's own pixels, each pixel the part of
// the picture it covers where the picture lies at 96 dpi, so that a weather button meets the panel
// painted beneath it to the pixel; ABOUT is its own size scaled.
Resampling samplingAt(const PictureLayout& picture, int dpi);

// The face of a button inside its edge, at a density.
RECT faceOf(const RECT& button, int dpi);

} // namespace nimbora

#include "window/PictureSampling.h"

namespace nimbora {
namespace {

// The pictures for densities other than 96 dpi are drawn at twice the size.
constexpr int TwiceTheSize = 2;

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
        const ControlLayout& button = controlShowing(picture.id);
        shown = faceOf(controlRect(button, dpi), dpi);
        const RECT face96 = faceOf(controlRect(button, DesignDpi), DesignDpi);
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

} // namespace

RECT faceOf(const RECT& button, int dpi)
{
    RECT face = button;
    ::InflateRect(&face, -lineWidthAt(dpi), -lineWidthAt(dpi));
    return face;
}

Resampling samplingAt(const PictureLayout& picture, int dpi)
{
    if (dpi == DesignDpi) return {picture.width, picture.height, {0, 1, 1}, {0, 1, 1}};
    return resamplingAt(picture, dpi);
}

} // namespace nimbora

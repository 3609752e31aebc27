#include "window/Placement.h"

#include "window/Layout.h"

#include <algorithm>

namespace nimbora {
namespace {

// Far beyond any screen, yet small enough that no sum of rectangles here can overflow.
constexpr LONG FarthestCoordinate = 1 << 24;
// Ten times the design's density: more than any screen has.
constexpr int LargestDpi = 10 * DesignDpi;

bool withinReach(const RECT& area)
{
    return area.left > -FarthestCoordinate && area.top > -FarthestCoordinate && area.right < FarthestCoordinate &&
           area.bottom < FarthestCoordinate;
}

// A work area with no room in it or beyond any screen (a broken driver's, or one not known yet) is
// taken as an empty one at the main screen's top-left corner, where a window always shows.
RECT usable(const RECT& work)
{
    if (work.right <= work.left || work.bottom <= work.top || !withinReach(work)) return {0, 0, 0, 0};
    return work;
}

// A density the layout can be drawn at: none at all (a broken driver's) is the design's.
int usableDpi(int dpi)
{
    if (dpi <= 0) return DesignDpi;
    return std::clamp(dpi, SmallestDpi, LargestDpi);
}

SIZE sizeOf(const RECT& area) { return {area.right - area.left, area.bottom - area.top}; }

bool fitsIn(const RECT& area, SIZE size) { return size.cx <= sizeOf(area).cx && size.cy <= sizeOf(area).cy; }

// A rectangle of that size centred on `area`; where it is larger, from the same top-left corner.
RECT centredOn(const RECT& area, SIZE size)
{
    const LONG left = area.left + std::max<LONG>(0, (sizeOf(area).cx - size.cx) / 2);
    const LONG top = area.top + std::max<LONG>(0, (sizeOf(area).cy - size.cy) / 2);
    return {left, top, left + size.cx, top + size.cy};
}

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

// Laid out as large as fits in the work area and centred on `around`; at the work area's top-left
// corner where even the smallest layout does not fit.
Placement placementAround(const Screen& screen, const RECT& around)
{
    const RECT work = usable(screen.work);
    const int layoutDpi = fittingDpi(screen.dpi, screen.frame, sizeOf(work));
    const SIZE client = clientSize(layoutDpi);
    const SIZE size{client.cx + screen.frame.cx, client.cy + screen.frame.cy};
    if (!fitsIn(work, size)) return {layoutDpi, {work.left, work.top, work.left + size.cx, work.top + size.cy}};
    return {layoutDpi, centredOn(withinReach(around) ? around : work, size)};
}

} // namespace

int fittingDpi(int screenDpi, SIZE frame, SIZE space)
{
    int dpi = usableDpi(screenDpi);
    for (; dpi > SmallestDpi; --dpi) {
        const SIZE client = clientSize(dpi);
        if (client.cx + frame.cx <= space.cx && client.cy + frame.cy <= space.cy) break;
    }
    return dpi;
}

Placement placementOnOpening(const Screen& screen) { return placementAround(screen, usable(screen.work)); }

Placement placementOnMove(const Screen& screen, const RECT& suggested)
{
    Placement placement = placementAround(screen, suggested);
    if (placement.layoutDpi < usableDpi(screen.dpi)) placement.frame = movedInside(placement.frame, usable(screen.work));
    return placement;
}

Placement placementAfterChange(const Screen& screen, const RECT& now)
{
    Placement placement = placementAround(screen, now);
    placement.frame = movedInside(placement.frame, usable(screen.work));
    return placement;
}

} // namespace nimbora

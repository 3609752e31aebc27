#include "window/ScreenQuestions.h"

#include "window/Density.h"

namespace nimbora {

SIZE frameExtent(int dpi)
{
    const RECT frame = frameAround({0, 0}, WindowStyle, WindowExStyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

int ScreenQuestions::systemDpi() const { return nimbora::systemDpi(); }

int ScreenQuestions::windowDpi(HWND window) const { return nimbora::windowDpi(window); }

RECT ScreenQuestions::workAreaOf(HMONITOR monitor) const
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

POINT ScreenQuestions::workspaceOriginOf(HMONITOR monitor) const
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return {0, 0};
    return {info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

const ScreenQuestions& systemScreens()
{
    static const ScreenQuestions system;
    return system;
}

} // namespace nimbora

// Whether the window asks Windows to draw its frame at its screen's density: only where Windows
// would not do so by itself (per-monitor awareness of the first kind, Windows 10 1607). Wine answers
// as no Windows does (the first kind, with a call that does nothing), so the other answers are faked.

#include "window/Density.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace nimbora::test {
namespace {

// What the faked Windows answers, and which window it was asked to scale the frame of.
int fakedAwareness = 0;
bool fakedV2 = false;
HWND askedToScale = nullptr;

const HANDLE FakedContext = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x12));

HANDLE WINAPI threadAwareness() { return FakedContext; }
int WINAPI awarenessOf(HANDLE context) { return context == FakedContext ? fakedAwareness : -1; }
BOOL WINAPI sameAwareness(HANDLE one, HANDLE other)
{
    const auto perMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    return one == FakedContext && other == perMonitorAwareV2 && fakedV2;
}
BOOL WINAPI scaleFrame(HWND window)
{
    askedToScale = window;
    return TRUE;
}

constexpr FrameScalingCalls Windows10{threadAwareness, awarenessOf, sameAwareness, scaleFrame};
// Windows 8.1 knows none of these calls; 10 before 1607 has no EnableNonClientDpiScaling.
constexpr FrameScalingCalls Windows81{nullptr, nullptr, nullptr, nullptr};
constexpr FrameScalingCalls Windows10Before1607{threadAwareness, awarenessOf, sameAwareness, nullptr};

struct FrameCase {
    const char* name;
    FrameScalingCalls calls;
    int awareness;  // 0 unaware, 1 at the system's density, 2 per monitor
    bool v2;
    bool asks;
};

class FrameScaling : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameScaling, IsAskedForOnlyWhereWindowsWouldNotScaleTheFrameItself)
{
    fakedAwareness = GetParam().awareness;
    fakedV2 = GetParam().v2;
    askedToScale = nullptr;
    const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
    scaleFrameWithItsScreen(window, GetParam().calls);
    EXPECT_EQ(askedToScale, GetParam().asks ? window : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FrameScaling,
    ::testing::Values(FrameCase{"PerMonitorOn1607", Windows10, 2, false, true},
                      FrameCase{"PerMonitorV2", Windows10, 2, true, false},
                      FrameCase{"SystemAware", Windows10, 1, false, false},
                      FrameCase{"Unaware", Windows10, 0, false, false},
                      FrameCase{"Before1607", Windows10Before1607, 2, false, false},
                      FrameCase{"Windows81", Windows81, 2, false, false}),
    [](const auto& testCase) { return std::string{testCase.param.name}; });

} // namespace
} // namespace nimbora::test

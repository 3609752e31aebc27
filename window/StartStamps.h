#pragma once

// Where start-up goes, for the benchmark. A timing build (NIMBORA_START_STAMPS) notes the moment
// each stage of start-up ends, as the performance counter has it, in shared memory that the
// benchmark names in the environment variable NIMBORA_STAMPS and reads once the window shows.
// Every other build, the shipped program among them, has only the empty versions below.

namespace nimbora::stamps {

// The stages, in the order of the slots in the shared memory: the program's own code begins; the
// screen's density and work area are known; the window and its controls are made; the window is
// shown. Painted is noted for each part of the window (the window itself, then its controls) the
// first time it is drawn, its pictures decoded as they are drawn.
enum Stage : int { Entered, ScreenRead, WindowCreated, Shown, Painted };
inline constexpr int Slots = Painted + 8;

#if defined(NIMBORA_START_STAMPS)
inline constexpr bool Enabled = true;
void note(Stage stage, int part = 0) noexcept;
#else
inline constexpr bool Enabled = false;
inline void note(Stage, int = 0) noexcept {}
#endif

} // namespace nimbora::stamps

// The display link: the vertical-blank count and the wait for a number of
// vertical blanks at presentation. Without a display (headless) the blanks
// are those of a display at g_DisplayRefresh Hz on the runtime clock.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> g_CurrVSync;
extern int64_t g_LastVSync;
// The display's refresh rate in Hz (60 until the display says otherwise).
extern float g_DisplayRefresh;

// Background work done while waiting for a later blank: given the
// microseconds it may take, returns what is left of them.
using DisplayIdleWork = int64_t (*)(int64_t budget);
void DisplayLink_SetIdleWork(DisplayIdleWork work);

// Brings the vertical-blank count up to the clock.
void DisplayLink_Update();
// Waits until n vertical blanks after the last wait have passed; returns the count.
// The wait is bounded: (n + 1) frame periods plus 100 ms at most.
int64_t WaitForVBlank(int n);
// Presentation of a frame: waits for the frame's sync interval.
void Platform_PresentFrame(int syncInterval);
// Forgets the count (tests).
void DisplayLink_Reset();

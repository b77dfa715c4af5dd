// The drawing of the on-screen virtual keys over the views: the table and its
// geometry are the platform's input (runtime/platform/input/VirtualKeys.h).
#pragma once

// Draws the drawn keys as white rectangles in a debug drawing pass, once per
// frame after the room and before presentation; no pass when none is drawn.
void IO_Render();

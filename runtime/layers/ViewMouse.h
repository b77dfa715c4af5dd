// The mouse in room coordinates: the window position mapped through the view
// of the running room that lies under the mouse (built on the view table,
// runtime/layers/WindowViews.h).
#pragma once

// The device's mouse x and y in room coordinates (the window position when
// there is no room); 0 for devices outside 0..9.
float GR_Window_Views_Mouse_Get_X(int device);
float GR_Window_Views_Mouse_Get_Y(int device);

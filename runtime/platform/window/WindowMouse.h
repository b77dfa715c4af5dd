// Window positions in GUI space (the GUI is the window's size until a GUI
// size is chosen; the conversion is handed in by the views above).
#pragma once

float mouse_x_to_gui(float x);
float mouse_y_to_gui(float y);

// Window position to GUI position; none installed: the window position.
using GUIConverter = void (*)(int wx, int wy, int* gx, int* gy);
void WindowMouse_SetGUIConverter(GUIConverter converter);

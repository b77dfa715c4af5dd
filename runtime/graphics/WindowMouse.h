// Window positions in GUI space (the GUI is the window's size until a GUI
// size is chosen).
#pragma once

float mouse_x_to_gui(float x);
float mouse_y_to_gui(float y);

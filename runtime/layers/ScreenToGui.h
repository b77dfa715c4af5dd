// Raw window positions in GUI-layer coordinates through the screen-to-GUI
// transform that room drawing keeps (mouse variables, device mouse built-ins
// and touch actions read it).
#pragma once

void ConvertRawToGUI(float x, float y, float* gx, float* gy);
float mouse_x_to_gui(float x, float y);
float mouse_y_to_gui(float x, float y);

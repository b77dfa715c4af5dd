// Window positions in GUI space.
#include "runtime/graphics/WindowMouse.h"

float mouse_x_to_gui(float x) { return x; }
float mouse_y_to_gui(float y) { return y; }

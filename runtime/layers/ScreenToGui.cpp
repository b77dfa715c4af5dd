/*
 * Applies g_ScreenToGUITransform as it stands at the call to a window position; the two mouse
 * functions share ConvertRawToGUI and pass null for the coordinate they drop.
 */
#include "runtime/layers/ScreenToGui.h"

#include "runtime/layers/RoomDraw.h"

void ConvertRawToGUI(float x, float y, float* gx, float* gy) {
    // Column-major: only the 2-D part of the transform applies.
    const float* m = g_ScreenToGUITransform.m;
    if (gx) *gx = m[0] * x + m[4] * y + m[12];
    if (gy) *gy = m[1] * x + m[5] * y + m[13];
}

float mouse_x_to_gui(float x, float y) {
    float gx = 0;
    ConvertRawToGUI(x, y, &gx, nullptr);
    return gx;
}

float mouse_y_to_gui(float x, float y) {
    float gy = 0;
    ConvertRawToGUI(x, y, nullptr, &gy);
    return gy;
}

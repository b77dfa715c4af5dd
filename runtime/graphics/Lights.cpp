/*
 * Keeps each light in tables of floats and forwards every definition, switch and ambient change to
 * the back end. A setter checks the index, fills the tables, then calls the matching GR_3D or
 * GR_D3D function, so both sides hold the same light. The type of a light decides which of the two
 * position tables is meaningful, and Light_Get uses it to turn the tables back into script values.
 */
#include "runtime/graphics/Lights.h"

#include <cmath>
#include <cstring>

#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/opengl/GLStates.h"

float g_Light_Direction[kLightCount][4];
float g_Light_Point[kLightCount][4];
float g_Light_Colours[kLightCount][4];
float g_Light_Enable[kLightCount];
int32_t g_Light_Type[kLightCount];
uint8_t g_LightingEnabled = 0;
uint32_t g_AmbientColour = 0xFF000000u;

namespace {

bool InRange(int index) { return index >= 0 && index < kLightCount; }

void SetColour(int index, uint32_t colour) {
    const float scale = 1.0f / 255.0f;
    g_Light_Colours[index][0] = float(colour & 0xFF) * scale;
    g_Light_Colours[index][1] = float((colour >> 8) & 0xFF) * scale;
    g_Light_Colours[index][2] = float((colour >> 16) & 0xFF) * scale;
    g_Light_Colours[index][3] = 1.0f;
}

uint32_t ColourByte(float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; }

}  // namespace

bool Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour) {
    if (!InRange(index)) return false;
    // The direction (0, 0, 2) gives g = 0.5: the table gets (0, 0, -1, 1), the back end the
    // unnegated (0, 0, 1), and Light_Get negates the table again to return (0, 0, 1).
    const float g = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    const float d[4] = {-dx * g, -dy * g, -dz * g, 1.0f};
    std::memcpy(g_Light_Direction[index], d, sizeof d);
    // The row of the other kind is cleared so that a light changed from point to directional
    // leaves no old position behind.
    std::memset(g_Light_Point[index], 0, sizeof g_Light_Point[index]);
    SetColour(index, colour);
    g_Light_Type[index] = 0;
    // The alpha is forced to 255 here, matching the fixed 1 that SetColour stores as the fourth
    // component.
    GR_3D_Light_Define_Direction(index, dx * g, dy * g, dz * g, colour | 0xFF000000u);
    return true;
}

bool Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour) {
    if (!InRange(index)) return false;
    std::memset(g_Light_Direction[index], 0, sizeof g_Light_Direction[index]);
    const float p[4] = {x, y, z, range};
    std::memcpy(g_Light_Point[index], p, sizeof p);
    SetColour(index, colour);
    g_Light_Type[index] = 1;
    GR_3D_Light_Define_Point(index, x, y, z, range, colour | 0xFF000000u);
    return true;
}

bool Light_Enable(int index, bool on) {
    if (!InRange(index)) return false;
    g_Light_Enable[index] = on ? 1.0f : 0.0f;
    GR_3D_Light_Enable(index, on);
    return true;
}

void Light_SetAmbient(uint32_t colour) {
    g_AmbientColour = colour;
    GR_3D_Set_Ambient(colour);
}

void Light_SetLighting(bool on) {
    g_LightingEnabled = on ? 1 : 0;
    GR_D3D_Set_Lighting(on);
}

bool Light_Get(int index, double out[7]) {
    if (!InRange(index)) return false;
    out[0] = g_Light_Enable[index];
    out[1] = g_Light_Type[index];
    const bool point = g_Light_Type[index] == 1;
    // Type 0 is also the start value, so a light that was never defined reads as a directional one
    // with zeros.
    for (int i = 0; i < 3; ++i) out[2 + i] = point ? g_Light_Point[index][i] : -g_Light_Direction[index][i];
    out[5] = point ? g_Light_Point[index][3] : g_Light_Direction[index][3];
    const float* c = g_Light_Colours[index];
    out[6] = double(ColourByte(c[0]) | ColourByte(c[1]) << 8 | ColourByte(c[2]) << 16 | ColourByte(c[3]) << 24);
    return true;
}

// Clears the tables only; the back end is not called.
void Lights_Reset() {
    std::memset(g_Light_Direction, 0, sizeof g_Light_Direction);
    std::memset(g_Light_Point, 0, sizeof g_Light_Point);
    std::memset(g_Light_Colours, 0, sizeof g_Light_Colours);
    std::memset(g_Light_Enable, 0, sizeof g_Light_Enable);
    std::memset(g_Light_Type, 0, sizeof g_Light_Type);
    g_LightingEnabled = 0;
    g_AmbientColour = 0xFF000000u;
}

// The eight lights as scripts define them, kept in the form user shaders
// receive; every change is passed on to the back end's lit shaders.
#pragma once

#include <cstdint>

constexpr int kLightCount = 8;

extern float g_Light_Direction[kLightCount][4];  // directional: the unit direction negated, then 1
extern float g_Light_Point[kLightCount][4];      // point: x, y, z, range
extern float g_Light_Colours[kLightCount][4];    // red, green, blue / 255, then 1
extern float g_Light_Enable[kLightCount];        // 1 on, 0 off
extern int32_t g_Light_Type[kLightCount];        // 0 directional, 1 point
extern uint8_t g_LightingEnabled;
extern uint32_t g_AmbientColour;  // red in the lowest byte, alpha in the top byte

// False, and nothing changes, for an index outside 0 to 7.
bool Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
bool Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
bool Light_Enable(int index, bool on);
void Light_SetAmbient(uint32_t colour);
void Light_SetLighting(bool on);
// A light's seven values: enable, type, x, y, z, w and the colour (0xAABBGGRR).
bool Light_Get(int index, double out[7]);
// Every light at its start value (tests and a new run).
void Lights_Reset();

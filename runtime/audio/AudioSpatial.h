// The listener, emitters and engine-wide settings on the runtime's side:
// thin guarded calls of the engine (the pattern of AudioInterface.h) with
// their defaults, the listener's data and info as new ds_maps, and the
// conversions between linear gain and decibels.
#pragma once

#include <cstdint>

struct AudioVector {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

float Audio_ListenerGetGain(int32_t listener);
void Audio_ListenerSetGain(int32_t listener, float gain);
void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z);
void Audio_ListenerSetVelocity(int32_t listener, double vx, double vy, double vz);
void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ);
// A new ds_map of "x", "y", "z", "vx", "vy", "vz", "lookat_x", "lookat_y",
// "lookat_z", "up_x", "up_y", "up_z", or -1.
int32_t Audio_ListenerGetData(int32_t listener);
uint32_t Audio_ListenerGetGlobalMask();
void Audio_ListenerSetGlobalMask(uint32_t mask);
// A new ds_map of "name", "mask", "index", or -1.
int32_t Audio_ListenerGetInfo(int32_t index);
int32_t Audio_ListenerGetCount();

// -1 when no emitter was made.
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t emitter);
bool Audio_EmitterExists(int32_t emitter);
AudioVector Audio_EmitterGetPosition(int32_t emitter);
void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z);
AudioVector Audio_EmitterGetVelocity(int32_t emitter);
void Audio_EmitterSetVelocity(int32_t emitter, double vx, double vy, double vz);
void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor);
float Audio_EmitterGetGain(int32_t emitter);
void Audio_EmitterSetGain(int32_t emitter, double gain, int32_t milliseconds);
float Audio_EmitterGetPitch(int32_t emitter);
void Audio_EmitterSetPitch(int32_t emitter, double pitch);
// 1 when the engine cannot answer.
uint32_t Audio_EmitterGetListenerMask(int32_t emitter);
void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask);
// The engine handle of the emitter's bus, or -1.
int32_t Audio_EmitterGetBusHandle(int32_t emitter);
void Audio_EmitterSetBusHandle(int32_t emitter, int32_t bus);

void Audio_EngineSetFalloffModel(int32_t model);
void Audio_EngineSetNumVoices(int32_t count);
int32_t Audio_EngineGetSampleRate();
// 20 log10(linear); -infinity by default.
double Audio_LinToDb(double linear);
// 10^(db / 20); 0 by default.
double Audio_DbToLin(double db);

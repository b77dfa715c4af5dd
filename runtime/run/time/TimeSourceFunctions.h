// Time sources addressed by id: the id registry, the operations scripts reach
// through the time-source built-ins, call_later and the tempo conversions.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/values/RValue.h"

class CTimeSource;

// The tag of time-source references.
constexpr uint32_t REF_TIME_SOURCE = 0x08000005u;

// The registry holds ids 0 and 1 and every source made by time_source_create.
void TimeSource_RegistryInit();
void TimeSource_RegistryFree();
CTimeSource* TimeSource_Find(int32_t id);

// Raises the script error of the first invalid input (and writes the period
// warnings); false when the input was refused.
bool TimeSource_Validate(double period, int32_t units, const RValue& callback, const RValue* args, int64_t repetitions,
                         int32_t expiry);

int32_t TimeSource_Create(int32_t parent, double period, int32_t units, const RValue& callback, const RValue* args,
                          int64_t repetitions, int32_t expiry);
void TimeSource_Destroy(int32_t id);
void TimeSource_DestroyTree(int32_t id);
void TimeSource_Start(int32_t id);
void TimeSource_Stop(int32_t id);
void TimeSource_Pause(int32_t id);
void TimeSource_Resume(int32_t id);
void TimeSource_Reset(int32_t id);
void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue& callback, const RValue* args,
                            int64_t repetitions, int32_t expiry);
double TimeSource_GetPeriod(int32_t id);
int64_t TimeSource_GetRepsCompleted(int32_t id);
int64_t TimeSource_GetRepsRemaining(int32_t id);
int32_t TimeSource_GetUnits(int32_t id);
double TimeSource_GetTimeRemaining(int32_t id);
int32_t TimeSource_GetState(int32_t id);
int32_t TimeSource_GetParent(int32_t id);
// The children list, or null (after the index error) for an unknown id.
const std::vector<CTimeSource*>* TimeSource_GetChildren(int32_t id);
bool TimeSource_Exists(int32_t id);
int32_t CallLater(double period, int32_t units, const RValue& callback, bool loop);
void CallCancel(int32_t id);
double Time_SecondsToBPM(double seconds);
double Time_BPMToSeconds(double bpm);
// call_later sources plus time_source_create sources.
int CountTimeSources();

void InitTimeFunctions();

// The frame loop's clock as the core reads it: the frame counter that tags
// allocations and jobs, and the times the collector budgets its work by.
// The frame loop owns their values; the core only reads them.
#pragma once

#include <cstdint>

// Frames run since start-up.
extern int64_t g_GlobalGameFrame;
// When the last frame began, microseconds on the runtime's clock.
extern int64_t g_lasttime;
// How long the last frame took up to presentation, microseconds.
extern int64_t g_durationToPreFlip;

// Rollback multiplayer's frames: the one being simulated and the last one
// every player has confirmed, and whether a rollback session runs.
void SetCurrentRollbackFrame(int64_t f);
int64_t GetCurrentRollbackFrame();
void SetConfirmedRollbackFrame(int64_t f);
int64_t GetConfirmedRollbackFrame();
void SetInRollbackMultiplayer(bool on);
bool GetInRollbackMultiplayer();

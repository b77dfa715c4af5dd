// The frame loop's clock values.
#include "runtime/core/support/FrameClock.h"

int64_t g_GlobalGameFrame = 0;
int64_t g_lasttime = 0;
int64_t g_durationToPreFlip = 0;

namespace {
int64_t g_CurrentRollbackFrame = 0;
int64_t g_ConfirmedRollbackFrame = 0;
bool g_InRollbackMultiplayer = false;
}  // namespace

void SetCurrentRollbackFrame(int64_t f) { g_CurrentRollbackFrame = f; }
int64_t GetCurrentRollbackFrame() { return g_CurrentRollbackFrame; }
void SetConfirmedRollbackFrame(int64_t f) { g_ConfirmedRollbackFrame = f; }
int64_t GetConfirmedRollbackFrame() { return g_ConfirmedRollbackFrame; }
void SetInRollbackMultiplayer(bool on) { g_InRollbackMultiplayer = on; }
bool GetInRollbackMultiplayer() { return g_InRollbackMultiplayer; }

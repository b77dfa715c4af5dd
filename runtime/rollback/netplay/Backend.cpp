/*
 * Supplies the answers a session mode gives for operations it does not override: mostly
 * kResultUnsupported, with no state touched.
 */
#include "runtime/rollback/netplay/Backend.h"

namespace Rollback {

// Answers success although nothing is done, so the result does not tell a caller whether a player
// was dropped.
int Backend::DisconnectPlayer(int) { return kResultOk; }
int Backend::GetNetworkStats(NetworkStats&, int) { return kResultOk; }
int Backend::SetFrameDelay(int) { return kResultUnsupported; }
int Backend::SetDisconnectTimeout(int) { return kResultUnsupported; }
int Backend::SetDisconnectNotifyStart(int) { return kResultUnsupported; }
int Backend::SetReportChecksum(bool) { return kResultUnsupported; }
int Backend::UseRandomInput(bool) { return kResultUnsupported; }
int Backend::SyncOnFrame(bool) { return kResultUnsupported; }
int Backend::StartGame() { return kResultUnsupported; }
int Backend::SendChatMsg(const char*, int) { return kResultUnsupported; }
// A subclass that overrides one of these two overloads hides the other for calls made through the
// subclass type; calls through Backend still find both.
int Backend::SetPlayerPrefs(char*, unsigned) { return kResultUnsupported; }
int Backend::SetPlayerPrefs(char*, unsigned, unsigned) { return kResultUnsupported; }
int Backend::SetPlayerToken(const char*) { return kResultUnsupported; }
int Backend::SetExtraNetworkLatency(int) { return kResultUnsupported; }
int Backend::GetLastConfirmedFrame() { return -1; }
void Backend::UpdateStats(Stats&) {}

}  // namespace Rollback

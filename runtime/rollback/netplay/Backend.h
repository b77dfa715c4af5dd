// The work of one session mode, behind the Session front end. Every operation
// returns a ResultCode; what a backend does not implement answers
// kResultUnsupported and changes nothing. Backends raise Events through the
// listener they were given, which they never own.
#pragma once

#include "runtime/rollback/netplay/SessionTypes.h"

namespace Rollback {

class Backend {
public:
    virtual ~Backend() = default;

    virtual int DoPoll() = 0;
    virtual int AddPlayer(Player& player, int& handle) = 0;
    virtual int AddLocalInput(int player, void* values, int size) = 0;
    // Every player's input of the current frame, input_size bytes each in
    // player order, and the disconnect flags (bit i: player i blanked).
    virtual int SyncInput(void* values, int size, int& disconnect_flags) = 0;
    virtual int IncrementFrame() = 0;
    virtual int DisconnectPlayer(int player);
    // kResultOk, the record untouched.
    virtual int GetNetworkStats(NetworkStats& stats, int player);
    virtual int SetFrameDelay(int frames);
    virtual int SetDisconnectTimeout(int ms);
    virtual int SetDisconnectNotifyStart(int ms);
    virtual int SetReportChecksum(bool report);
    virtual int UseRandomInput(bool use);
    virtual int SyncOnFrame(bool start_generation);
    virtual int StartGame();
    virtual int SendChatMsg(const char* text, int to);
    virtual int SetPlayerPrefs(char* data, unsigned size);
    virtual int SetPlayerPrefs(char* data, unsigned size, unsigned player);
    virtual int SetPlayerToken(const char* token);
    virtual int SetExtraNetworkLatency(int ms);
    // -1 unless the backend knows better.
    virtual int GetLastConfirmedFrame();
    // Nothing unless the backend keeps statistics.
    virtual void UpdateStats(Stats& stats);
};

}  // namespace Rollback

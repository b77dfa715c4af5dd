// The debugger link's server: the listening TCP server with its one debugger
// connection, the per-frame tick, the paused message loop, the "Debugger
// Thread" that serves while a modal box blocks the main thread, the UDP
// announcement and the frame-rate history read by the ping command.
//
// Nothing in the runtime creates a server: g_pServer stays null and every
// operation that needs a server returns at once (the tick costs one pointer
// test). A server listens on 127.0.0.1 only: a logged-in debugger reads and
// writes the process's memory and runs bytecode of its own.
//
// Invariants: g_pServer is null or the one live server; the frame-rate history
// holds at most kDbgFrameHistorySize samples; the background thread exists only
// between DebuggerRunBackgroundMessageLoop and DebuggerStopBackgroundMessageLoop,
// while the main thread is blocked, so the two never serve together.
#pragma once

#include <cstdint>

class zvServer;
class zvSocket;

inline constexpr int kDbgFrameHistorySize = 128;
inline constexpr int kDbgPortAttempts = 5;
inline constexpr int64_t kDbgAnnounceIntervalUs = 500000;
inline constexpr int kDbgThreadSleepMs = 16;
inline constexpr char kDbgAnnouncement[] = "LUV:Zrwx";
inline constexpr int kDbgAnnouncementSize = 8;

class DbgServer {
public:
    virtual ~DbgServer() = default;
    // Serves the listening socket and the accepted connection once.
    virtual void Process() = 0;
    // A server on g_DebuggerServerPort with port search; throws when no port
    // of the five could be opened.
    static class DbgTCPServer_Server* CreateDbgServer();
};

class DbgTCPServer_Server : public DbgServer {
public:
    // Listens on `port` (and up to four after it with `searchPorts`); throws
    // std::runtime_error("Unable to create DbgTCPServer_Server") otherwise.
    DbgTCPServer_Server(int port, bool searchPorts);
    ~DbgTCPServer_Server() override;
    void Process() override;
    // The port listened on.
    int Port() const;
    zvServer* Server() const { return m_server; }

private:
    zvServer* m_server = nullptr;
};

class DbgSocket {
public:
    virtual ~DbgSocket() = default;
    virtual int Write(const void* data, unsigned length) = 0;
};

// The accepted connection a packet came on (not owned).
class DbgTCPServer_Socket : public DbgSocket {
public:
    explicit DbgTCPServer_Socket(zvSocket* socket) : m_socket(socket) {}
    int Write(const void* data, unsigned length) override;

private:
    zvSocket* m_socket;
};

// Module state.
extern DbgServer* g_pDbgServer;  // the same object as the interpreter's g_pServer
extern bool g_bKillDebugServer;
extern bool g_bWaitForDebuggerConnect;
extern const char* g_pszDebuggerIP;
extern int32_t g_DebuggerIPPort;

// Installs `server` as the running server (null removes it) and the hooks the
// networking layer and the interpreter call.
void DbgLink_InstallServer(DbgServer* server);

void Debug_InitRemoteInterface();
void TickDebugger();
void DebuggerSetConnected(bool connected);
bool DebuggerIsConnected();
// Serves the debugger while paused: true when a step was requested.
bool DebuggerMessageLoop();
void DebuggerMessageLoopTick();
void DebuggerRunBackgroundMessageLoop();
void DebuggerStopBackgroundMessageLoop();
bool DebuggerBackgroundLoopRunning();
void DebuggerCreateIPSocket();
void DebuggerDestroyIPSocket();
void DebuggerPingIP();
bool DebuggerAnnouncing();
void Debug_StartStopTarget(bool pause);
void Debug_QuitDebugger();

// The frame-rate history: the samples held (count of them in *count); the
// ping command empties it.
const float* DbgLink_FrameHistory(int* count);
void DbgLink_ClearFrameHistory();

// Back to the state of a fresh process (tests): no server, no connection,
// no history, no announcement.
void DbgLink_Reset();

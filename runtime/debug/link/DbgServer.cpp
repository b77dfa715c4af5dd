/*
 * Runs the debugger's server and the state that goes with it: connected, paused, quitting and
 * announcing. Received data comes in through the networking hooks and is handed to the packet
 * dispatcher. Something must keep calling Process for that to happen: the regular tick while the
 * game runs, the message loop while it is paused, or the background thread. Until a debugger logs
 * in, the tick also sends a UDP announcement at intervals. DbgLink_InstallServer comes first,
 * since the tick does nothing without a server.
 */
#include "runtime/debug/link/DbgServer.h"

#include <stdexcept>

#include "runtime/core/interpreter/VM.h"
#include "runtime/core/memory/Thread.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/Profiler.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Server.h"
#include "runtime/platform/net/Socket.h"

DbgServer* g_pDbgServer = nullptr;
bool g_bKillDebugServer = false;
bool g_bWaitForDebuggerConnect = false;
const char* g_pszDebuggerIP = nullptr;
int32_t g_DebuggerIPPort = 0;

namespace {

constexpr int kDbgSocketTypeTCP = 0;
constexpr int kDbgMaxClients = 1;

bool g_connected = false;
int g_announceSocket = -1;
bool g_announcing = false;
int64_t g_lastAnnounce = 0;
float* g_frameHistory = nullptr;
int g_frameCount = 0;
int g_frameCapacity = 0;
CThread* g_backgroundThread = nullptr;

DbgLinkHost g_host;
// These three stand in for flags the host does not supply, so the accessors below can return a
// reference in either case.
bool g_ownPaused = false;
bool g_ownExit = false;
bool g_ownRoomSpeedSync = true;

void* BackgroundLoop(void* self) {
    auto* thread = static_cast<CThread*>(self);
    for (;;) {
        if (g_pDbgServer) g_pDbgServer->Process();
        // Checked once per pass, after Process, so a stop request takes effect after the current
        // pass and not in the middle of a packet.
        if (thread->StopRequested()) return nullptr;
        CThread::Sleep(kDbgThreadSleepMs);
    }
}

// What the networking layer calls on a debugger connection.
void OnLoggedIn() {
    // Once a debugger is connected there is no need to announce any more, so the UDP socket is
    // given up here.
    DebuggerDestroyIPSocket();
    DebuggerSetConnected(true);
}

void OnPacket(zvSocket* connection, uint8_t* data, int length) {
    // The wrapper lives on the stack for this one packet, so the dispatcher must not keep a
    // pointer to it.
    DbgTCPServer_Socket socket(connection);
    ProcessDebugPacket(&socket, data, length);
}

void OnClosed() {
    // A game left behind by its debugger has to run on: breakpoints go first so it cannot stop
    // again, then the pause is lifted, which also lets DebuggerMessageLoop return.
    Debug_DeleteALLBreakPoints();
    Debug_StartStopTarget(false);
    DebuggerSetConnected(false);
}

// What the interpreter calls.
void HookTick() { TickDebugger(); }
// The hook has no return value, so whether the loop ended by a step or a resume is dropped here.
void HookMessageLoop() { (void)DebuggerMessageLoop(); }
void HookPauseProfiler() { g_Profiler.Pause(true); }

}  // namespace

// ---- host -------------------------------------------------------------------------------------

void DbgLink_SetHost(const DbgLinkHost& host) { g_host = host; }
const DbgLinkHost& DbgLink_Host() { return g_host; }
// Returns a reference because callers also assign through it.
bool& DbgLink_Paused() { return g_host.paused ? *g_host.paused : g_ownPaused; }
bool& DbgLink_Exit() { return g_host.exit ? *g_host.exit : g_ownExit; }
bool& DbgLink_RoomSpeedSync() { return g_host.roomSpeedSync ? *g_host.roomSpeedSync : g_ownRoomSpeedSync; }

// ---- server objects -------------------------------------------------------------------------

DbgTCPServer_Server* DbgServer::CreateDbgServer() {
    // The constructor throws if no port can be opened, so a returned server is listening.
    return new DbgTCPServer_Server(static_cast<int>(g_DebuggerServerPort), true);
}

DbgTCPServer_Server::DbgTCPServer_Server(int port, bool searchPorts) {
    m_server = new zvServer(false);
    const int attempts = searchPorts ? kDbgPortAttempts : 1;
    // Tries consecutive ports: if 6000 is taken, 6001 is next, up to the allowed number of
    // attempts. Init returns 0 on success.
    for (int i = 0; i < attempts; ++i, ++port) {
        rel_csol.Output("Trying debugger server port: %d\n", port);
        if (m_server->Init(static_cast<eSocketType>(kDbgSocketTypeTCP), port, kDbgMaxClients, true) == 0) {
            rel_csol.Output("[DbgServer]%d\n", m_server->m_pSocket ? m_server->m_pSocket->m_port : port);
            return;
        }
    }
    // A constructor that throws does not get its destructor run, so the server has to be deleted
    // by hand here.
    delete m_server;
    m_server = nullptr;
    throw std::runtime_error("Unable to create DbgTCPServer_Server");
}

DbgTCPServer_Server::~DbgTCPServer_Server() {
    if (!m_server) return;
    // The accepted connection lives in the socket table: let it go first.
    for (int id = 0; id < kSocketSlotCount; ++id)
        if (g_SocketPool[id].inUse && g_SocketPool[id].owningServer == m_server) FreeSocket(id);
    // The slots freed above point back to this server through owningServer, so none of them may
    // outlive it.
    delete m_server;
}

void DbgTCPServer_Server::Process() {
    if (m_server) m_server->Process();
}

int DbgTCPServer_Server::Port() const { return m_server && m_server->m_pSocket ? m_server->m_pSocket->m_port : -1; }

int DbgTCPServer_Socket::Write(const void* data, unsigned length) {
    return m_socket ? m_socket->Write(data, static_cast<int>(length)) : -1;
}

// ---- installation -------------------------------------------------------------------------------

void DbgLink_InstallServer(DbgServer* server) {
    // Ownership passes to this module: the server is deleted by the quit path in TickDebugger or
    // by DbgLink_Reset. g_pServer refers to the same object and has to be set and cleared along
    // with it.
    g_pDbgServer = server;
    g_pServer = server;
    DebuggerServerHooks net;
    net.loggedIn = OnLoggedIn;
    net.packet = OnPacket;
    net.closed = OnClosed;
    Server_SetDebuggerHooks(net);
    DbgBreakpoints_InstallHooks(HookTick, HookMessageLoop, DebuggerIsConnected, HookPauseProfiler);
}

void Debug_InitRemoteInterface() {}

// ---- the tick ---------------------------------------------------------------------------------

void TickDebugger() {
    if (!g_pDbgServer) return;
    g_DbgLastTickTime = Timing_Time();
    // Packets are handled while the breakpoints are out of the code, and the write afterwards puts
    // in the current set. Process therefore has to stay between these two calls.
    VM::ClearBreakpointsFromMemory();
    g_pDbgServer->Process();
    VM::WriteBreakpointsToMemory();
    // The waiting flag holds as long as the game is paused and drops on the first tick that finds
    // it running.
    if (g_bWaitForDebuggerConnect && !DbgLink_Paused()) g_bWaitForDebuggerConnect = false;
    if (g_announcing) DebuggerPingIP();
    if (!DbgLink_Paused()) {
        // The buffer is allocated on the first unpaused tick. Paused ticks add no sample, and once
        // the buffer is full new samples are dropped until the history is cleared.
        if (!g_frameHistory) {
            g_frameHistory = new float[kDbgFrameHistorySize];
            g_frameCapacity = kDbgFrameHistorySize;
        }
        if (g_frameCount < g_frameCapacity)
            g_frameHistory[g_frameCount++] = g_host.roomSpeed ? g_host.roomSpeed() : 0.0f;
    }
    // Quitting waits until the debugger has disconnected. It is done here, after Process has
    // returned, because the quit command may arrive inside Process, where deleting the server
    // would destroy an object still in use.
    if (!g_connected && g_bKillDebugServer) {
        rel_csol.Output("Killing debug server\n");
        g_bKillDebugServer = false;
        DbgServer* server = g_pDbgServer;
        // Both globals are cleared before the delete, so code reached during destruction finds no
        // server.
        g_pDbgServer = nullptr;
        g_pServer = nullptr;
        delete server;
    }
}

const float* DbgLink_FrameHistory(int* count) {
    *count = g_frameCount;
    // The buffer stays owned by this module and is released by DbgLink_Reset. It is null, with a
    // count of 0, until the first unpaused tick.
    return g_frameHistory;
}

// Resets the count and keeps the buffer for the next samples.
void DbgLink_ClearFrameHistory() { g_frameCount = 0; }

// ---- connection ---------------------------------------------------------------------------------

void DebuggerSetConnected(bool connected) {
    g_connected = connected;
    if (connected) {
        rel_csol.Output("Debugger connected\n");
        return;
    }
    rel_csol.Output("Debugger disconnected\n");
    // The debugger can switch off waiting for the room speed and can turn on profiling; neither
    // may outlast its connection.
    DbgLink_RoomSpeedSync() = true;
    g_Profiler.Enable(false);
}

bool DebuggerIsConnected() { return g_connected; }

void Debug_StartStopTarget(bool pause) {
    g_Profiler.Pause(pause);
    DbgLink_Paused() = pause;
    Debug_ResetStepState();
}

void Debug_QuitDebugger() {
    // Just sets a flag; TickDebugger does the actual shutdown.
    g_bKillDebugServer = true;
    rel_csol.Output("Got Debugger quit command\n");
}

// ---- paused loop and background thread ------------------------------------------------------

bool DebuggerMessageLoop() {
    g_DoSingleStep = false;
    DbgLink_Paused() = true;
    for (;;) {
        g_DbgLastTickTime = Timing_Time();
        if (g_host.processMessages) g_host.processMessages();
        if (g_pDbgServer) g_pDbgServer->Process();
        // Tested after Process, which is where a command can change it, and ahead of the paused
        // flag, so a step returns while the game still counts as paused.
        if (g_DebugStepType >= 0) return true;
        if (!DbgLink_Paused()) return false;
        if (DbgLink_Exit()) return false;
        // A server that went away leaves nobody to resume the game.
        if (!g_pDbgServer) return false;
    }
}

// A single pass for callers with a loop of their own. Unlike TickDebugger it leaves breakpoints,
// announcements and the frame history alone.
void DebuggerMessageLoopTick() {
    if (!g_pDbgServer) return;
    g_DbgLastTickTime = Timing_Time();
    if (g_host.processMessages) g_host.processMessages();
    g_pDbgServer->Process();
}

void DebuggerRunBackgroundMessageLoop() {
    // Done even when the thread already runs, so a repeated call still pauses the profiler but
    // does not start a second thread.
    g_Profiler.Pause(true);
    if (g_backgroundThread) return;
    g_DoSingleStep = false;
    CThread* thread = CThread_Create();
    if (!thread) return;
    if (!thread->Start(BackgroundLoop, nullptr, "Debugger Thread", 1)) {
        CThread_Destroy(thread);
        return;
    }
    // Recorded only after a successful start, so the stop function cannot be handed a thread that
    // never ran.
    g_backgroundThread = thread;
}

void DebuggerStopBackgroundMessageLoop() {
    g_Profiler.Pause(false);
    if (!g_backgroundThread) return;
    CThread_StopAndDestroy(g_backgroundThread);
    g_backgroundThread = nullptr;
}

bool DebuggerBackgroundLoopRunning() { return g_backgroundThread != nullptr; }

// ---- UDP announcement ---------------------------------------------------------------------------

void DebuggerCreateIPSocket() {
    // Without a debugger address there is nobody to announce to, and no socket is taken.
    if (!g_pszDebuggerIP) return;
    rel_csol.Output("DebuggerCreateIPSocket\n");
    // Held for the whole function because the socket table is shared and the slot is filled in
    // several steps.
    SOCKET_AutoMutex lock;
    const int id = AllocSocket();
    if (id >= 0) {
        auto* socket = new zvSocket(eSocketType_udp, kServerMaxMessageSize);
        if (socket->CreateSocket() != 0 || socket->m_descriptor < 0) {
            delete socket;
            // Gives the reserved slot back; otherwise each failed attempt would use one up.
            g_SocketPool[id] = SocketSlot{};
            return;
        }
        socket->m_socketId = id;
        g_SocketPool[id].socket = socket;
    }
    g_announceSocket = id;
    // If no slot was free, id is negative and announcing stays off.
    g_announcing = id >= 0;
}

void DebuggerDestroyIPSocket() {
    if (g_announceSocket >= 0) {
        rel_csol.Output("DebuggerDestroyIPSocket %d\n", g_announceSocket);
        FreeSocket(g_announceSocket);
        // Makes a second call harmless, which matters because both login and reset come through
        // here.
        g_announceSocket = -1;
    }
    g_announcing = false;
}

bool DebuggerAnnouncing() { return g_announcing; }

void DebuggerPingIP() {
    const int64_t now = Timing_Time();
    // The gap must be longer than the interval. The time is recorded before the socket checks
    // below, so an attempt that sends nothing also waits for the next interval.
    if (now - g_lastAnnounce <= kDbgAnnounceIntervalUs) return;
    SOCKET_AutoMutex lock;
    g_lastAnnounce = now;
    rel_csol.Output("PingIP %s Port:%d\n", g_pszDebuggerIP ? g_pszDebuggerIP : "", g_DebuggerIPPort);
    if (g_announceSocket < 0 || g_announceSocket >= kSocketSlotCount || !g_pszDebuggerIP) return;
    SocketSlot& slot = g_SocketPool[g_announceSocket];
    // The slot is checked again on each announcement, as it may have been freed since the socket
    // was created.
    if (!slot.inUse || !slot.socket) return;
    // A framed datagram (the packet header, then the eight bytes without a
    // terminator): the debugger host reads announcements as framed packets.
    const int sent =
        slot.socket->SendUDPPacket(g_pszDebuggerIP, g_DebuggerIPPort, kDbgAnnouncement, kDbgAnnouncementSize, true);
    dbg_csol.Output("---sent= %d\n", sent);
}

// ---- reset ---------------------------------------------------------------------------------------

void DbgLink_Reset() {
    // The thread has to stop before the server is deleted, since its loop calls Process on that
    // server.
    DebuggerStopBackgroundMessageLoop();
    DebuggerDestroyIPSocket();
    delete g_pDbgServer;
    g_pDbgServer = nullptr;
    g_pServer = nullptr;
    g_connected = false;
    g_bKillDebugServer = false;
    g_bWaitForDebuggerConnect = false;
    g_pszDebuggerIP = nullptr;
    g_DebuggerIPPort = 0;
    g_lastAnnounce = 0;
    delete[] g_frameHistory;
    g_frameHistory = nullptr;
    g_frameCount = g_frameCapacity = 0;
    // Drops the host's pointers, so the paused, exit and room-speed flags fall back to this
    // module's own, which get their defaults below.
    g_host = DbgLinkHost{};
    g_ownPaused = g_ownExit = false;
    g_ownRoomSpeedSync = true;
}

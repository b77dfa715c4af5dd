// The debugger link as a debugger meets it: `kestova -debugger` on a game
// whose events are bytecode waits for a debugger on 127.0.0.1 before any game
// code runs; a client logs in, reads the game structure, sets a breakpoint on
// the Step event, lets the game go, finds it stopped there, reads the
// instance's variable and lets it go on to the next stop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/interpreter/VM.h"
#include "runtime/core/values/RValue.h"
#include "runtime/platform/net/NetProtocol.h"
#include "tests/runtime/debug/link/LinkTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/StartupChunks.h"
#include "tools/gamedata/WorldChunks.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMagic = 0xBE11C0DE;
constexpr uint32_t kRequestHeader = 44;
constexpr uint32_t kReplyHeader = 12;
enum : uint32_t { kPing = 1, kStructure = 2, kResume = 4, kBreakpoints = 9, kWatches = 10 };
constexpr int kEventCreate = 0;
constexpr int kEventStep = 3;
constexpr int kStructureEventTypes = 15;
// The game's one instance variable takes the first instance slot.
constexpr uint32_t kCounterSlot = 100000;
constexpr double kSeconds = 60;
// A listening socket in /proc/net/tcp.
constexpr unsigned kTcpListen = 0x0A;

constexpr uint32_t W(int op, int t1 = 0, int t2 = 0, int imm = 0, bool operand = false) {
    return (uint32_t(op & 31) << 24) | (operand ? 0x40000000u : 0u) | (uint32_t(t2 & 15) << 20) |
           (uint32_t(t1 & 15) << 16) | (uint32_t(imm) & 0xFFFFu);
}
// A variable of self, without an index.
constexpr uint32_t SelfRef(uint32_t slot) { return slot | 0x20000000u | 0x80000000u; }
constexpr int kScopeSelf = -1;

struct Code {
    std::vector<uint32_t> words;
    Code& Word(uint32_t w) {
        words.push_back(w);
        return *this;
    }
    Code& Number(double d) {
        uint32_t halves[2];
        std::memcpy(halves, &d, 8);
        return Word(W(VMO_PUSH, VMT_DOUBLE, 0, 0, true))
            .Word(halves[0])
            .Word(halves[1])
            .Word(W(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE));
    }
    Code& Push(uint32_t slot) { return Word(W(VMO_PUSH, VMT_VARIABLE, 0, kScopeSelf, true)).Word(SelfRef(slot)); }
    Code& Pop(uint32_t slot) {
        return Word(W(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, kScopeSelf, true)).Word(SelfRef(slot));
    }
    Bytes AsBytes() const {
        Bytes b(words.size() * 4);
        std::memcpy(b.data(), words.data(), b.size());
        return b;
    }
};

// One object whose Create sets counter to 0 and whose Step adds 1 to it, in a
// room of its own; its events are bytecode, so the interpreter runs them.
Bytes CounterGame(uint32_t debuggerPort) {
    gamedata::GameDataWriter w;
    gamedata::Gen8Header h;
    h.gameName = "DebuggerCounter";
    h.displayName = "DebuggerCounter";
    h.roomOrder = {0};
    h.gameSpeed = 60.0f;
    h.debuggerPort = debuggerPort;
    gamedata::WriteGen8(w, h);
    // The code first: events bind their bytecode as the objects are read.
    const Code create = Code().Number(0).Pop(kCounterSlot).Word(W(VMO_EXIT));
    const Code step = Code()
                          .Push(kCounterSlot)
                          .Number(1)
                          .Word(W(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE))
                          .Pop(kCounterSlot)
                          .Word(W(VMO_EXIT));
    gamedata::WriteCode(
        w, {{"ktl_Object_ob_counter_Create_0", create.AsBytes()}, {"ktl_Object_ob_counter_Step_0", step.AsBytes()}});
    gamedata::WriteVari(w, 0, 1, 0, {{"counter", -1, 0}});
    gamedata::ObjectRecord counter;
    counter.name = "ob_counter";
    counter.events = {{kEventCreate, 0, 0}, {kEventStep, 0, 1}};
    gamedata::WriteObjt(w, {counter}, h.version);
    gamedata::RoomRecord room;
    room.name = "rm_counter";
    room.speed = 60;
    room.instances = {{48, 32, 0, 100001}};
    room.creationOrder = {100001};
    gamedata::WriteRoom(w, {room});
    gamedata::WriteFunc(w, {});
    w.stringChunk();
    return w.finish();
}

// A request: magic, header size, packet size, command, then the arguments
// (read from byte 16), padded to the 44 bytes of the header at least.
Bytes Packet(uint32_t command, const Bytes& arguments) {
    Bytes out(16, 0);
    out.insert(out.end(), arguments.begin(), arguments.end());
    if (out.size() < kRequestHeader) out.resize(kRequestHeader, 0);
    const uint32_t words[4] = {kMagic, kRequestHeader, uint32_t(out.size()), command};
    std::memcpy(out.data(), words, 16);
    return out;
}

// Arguments built field by field.
struct Args {
    Bytes bytes;
    Args& U32(uint32_t v) { return Put(&v, 4); }
    Args& U64(uint64_t v) { return Put(&v, 8); }
    Args& Str(const std::string& s) {
        U32(uint32_t(s.size() + 1));
        return Put(s.c_str(), s.size() + 1);
    }
    Args& Put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
};

using Reader = ReplyReader;

// The debugger's end of the link, with blocking reads bounded in time.
class DebuggerClient {
public:
    bool Connect(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{10, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~DebuggerClient() {
        if (m_fd >= 0) close(m_fd);
    }
    void Send(const Bytes& b) { ASSERT_EQ(send(m_fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
    Bytes Read(size_t n) {
        Bytes out(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = recv(m_fd, out.data() + got, n - got, 0);
            if (r <= 0) break;
            got += size_t(r);
        }
        out.resize(got);
        return out;
    }
    // A reply's data (after its magic, size and command), or empty.
    Bytes Reply(uint32_t* command = nullptr) {
        const Bytes head = Read(kReplyHeader);
        if (head.size() != kReplyHeader) return {};
        Reader r(head);
        if (r.U32() != kMagic) return {};
        const uint32_t size = r.U32();
        if (command) *command = r.U32();
        return size > kReplyHeader ? Read(size - kReplyHeader) : Bytes{};
    }
    bool Login() {
        if (Read(kIdentificationSize).size() != size_t(kIdentificationSize)) return false;
        Bytes login(kLoginSize, 0);
        PutLE32(login.data(), kLoginWord1);
        PutLE32(login.data() + 4, kLoginWord2);
        PutLE32(login.data() + 8, kLoginSize);
        Send(login);
        return Read(kReplyHeader).size() == kReplyHeader;
    }
    bool Paused() {
        Send(Packet(kPing, Args().U32(7).U32(0).bytes));
        const Bytes data = Reply();
        return data.size() >= 4 && Reader(data).U32() == 1;
    }
    // The counter read as a watch of self's "counter" in the stopped frame.
    double Counter() {
        const uint32_t words[] = {W(VMO_PUSH, VMT_VARIABLE, 0, kScopeSelf, true), SelfRef(0x7FFFFFF),
                                  W(VMO_RET, VMT_VARIABLE)};
        Args watch;
        watch.U32(1).U32(7).Str("counter");  // one watch: its id and text
        watch.U32(sizeof words).Put(words, sizeof words);
        watch.U32(1).Str("counter").U32(1).U32(0).U32(0);  // counter, one use of kind 0 at the start
        watch.U32(0).U32(0).U32(0);                        // no functions, strings or string uses
        Send(Packet(kWatches, watch.bytes));
        Reader r(Reply());
        if (r.U32() != 1 || r.U32() != 7) return -1;
        if (r.U32() != uint32_t(KIND_NUMBER)) return -2;
        return r.F64();
    }

private:
    int m_fd = -1;
};

// The code address of an object's event in the game structure, or 0.
uint64_t EventAddress(const Bytes& structure, const std::string& object, int type) {
    Reader r(structure);
    r.U32();  // version tag
    r.U32();  // format version
    r.U32();  // platform
    r.U32();  // CODE
    for (uint32_t n = r.U32(); n > 0 && r.Ok(); --n) {
        r.U32();
        r.Str();
    }
    r.U32();  // OBJ_
    for (uint32_t objects = r.U32(); objects > 0 && r.Ok(); --objects) {
        for (int i = 0; i < 6; ++i) r.U32();
        const std::string name = r.Str();
        for (int t = 0; t < kStructureEventTypes; ++t)
            for (uint32_t events = r.U32(); events > 0 && r.Ok(); --events) {
                r.U32();  // number
                r.U32();  // code index
                const uint64_t address = r.U64();
                r.Str();
                if (name == object && t == type) return address;
            }
    }
    return 0;
}

class DebuggerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = (fs::current_path() / "kestova").string();
        ASSERT_TRUE(fs::exists(m_program)) << m_program;
        m_dir = fs::temp_directory_path() / ("kestova-debugger-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A port the machine has free now, for the game's setting.
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        close(fd);
        return ntohs(a.sin_port);
    }
    std::string Game() {
        const fs::path path = m_dir / "game.ios";
        std::string error;
        EXPECT_TRUE(gamedata::WriteFile(path.string(), CounterGame(uint32_t(FreePort())), &error)) << error;
        return path.string();
    }

    std::string m_program;
    fs::path m_dir;
};

TEST_F(DebuggerProgram, AClientStopsTheGameAtABreakpointReadsAVariableAndContinues) {
    const std::string log = (m_dir / "out.txt").string();
    ChildProcess game(m_program, {"-headless", "-noaudio", "-debugger", "-game", Game(), "-frames", "120"}, log,
                      {"XDG_DATA_HOME=" + (m_dir / "data").string(), "SDL_VIDEODRIVER=dummy"});
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.WaitForOutput("Waiting for debugger to connect...", kSeconds)) << game.Output();
    std::smatch found;
    const std::string output = game.Output();
    ASSERT_TRUE(std::regex_search(output, found, std::regex(R"(\[DbgServer\](\d+))"))) << output;
    const int port = std::stoi(found[1]);

    // The game waits: no game code has run while nobody is connected.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(game.Output().find("Run_Start"), std::string::npos) << game.Output();

    DebuggerClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Login());
    client.Send(Packet(kStructure, {}));
    uint32_t command = 0;
    const Bytes structure = client.Reply(&command);
    EXPECT_EQ(command, kStructure);
    const uint64_t step = EventAddress(structure, "ob_counter", kEventStep);
    ASSERT_NE(step, 0u) << "no Step event in the game structure of " << structure.size() << " bytes\n" << game.Output();

    auto breakpoint = [&](bool set) {
        // One entry: the Step event's first instruction, no condition.
        client.Send(Packet(kBreakpoints, Args().U32(1).U64(step).U32(set).U32(0).bytes));
    };
    breakpoint(true);
    client.Send(Packet(kResume, {}));

    // The first Step stops before it adds: Create left 0; the next stop sees 1.
    for (double expected : {0.0, 1.0}) {
        bool paused = false;
        for (int i = 0; i < 500 && !paused; ++i) {
            paused = client.Paused();
            if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(paused) << "the game never stopped at the breakpoint\n" << game.Output();
        EXPECT_EQ(client.Counter(), expected);
        client.Send(Packet(kResume, {}));
    }
    // Clearing the breakpoint lets the game run to its end.
    breakpoint(false);
    client.Send(Packet(kResume, {}));
    EXPECT_EQ(game.Wait(kSeconds), 0) << game.Output();
    EXPECT_NE(game.Output().find("Debugger connected"), std::string::npos) << game.Output();
}

TEST_F(DebuggerProgram, TheServerListensOnTheLoopbackOnly) {
    const std::string log = (m_dir / "out.txt").string();
    ChildProcess game(m_program, {"-headless", "-noaudio", "-debugger", "-game", Game()}, log,
                      {"XDG_DATA_HOME=" + (m_dir / "data").string(), "SDL_VIDEODRIVER=dummy"});
    ASSERT_TRUE(game.WaitForOutput("Waiting for debugger to connect...", kSeconds)) << game.Output();
    std::smatch found;
    const std::string output = game.Output();
    ASSERT_TRUE(std::regex_search(output, found, std::regex(R"(\[DbgServer\](\d+))"))) << output;
    const int port = std::stoi(found[1]);
    // /proc lists the listening sockets with their local address (IPv4 and
    // the dual-stack IPv6 table): the port listens, and only on the loopback.
    int listening = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        FILE* f = std::fopen(table, "r");
        if (!f) continue;
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            char local[64] = {}, remote[64] = {};
            unsigned state = 0;
            if (std::sscanf(line, " %*d: %63s %63s %x", local, remote, &state) != 3) continue;
            const std::string address = local;
            const size_t colon = address.find(':');
            if (colon == std::string::npos || std::stoi(address.substr(colon + 1), nullptr, 16) != port) continue;
            if (state != kTcpListen) continue;
            ++listening;
            const std::string host = address.substr(0, colon);
            EXPECT_TRUE(host == "0100007F" || host == "0000000000000000FFFF00000100007F")
                << "the debugger port listens on " << host;
        }
        std::fclose(f);
    }
    EXPECT_EQ(listening, 1);
    // Nobody came: Ctrl-C ends the wait and the game.
    game.Signal(SIGINT);
    EXPECT_EQ(game.Wait(kSeconds), 0) << game.Output();
}

}  // namespace

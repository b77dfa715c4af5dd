// The live-wallpaper link: 1,000 small host messages handled in one frame's
// Process call, and a configuration of about 60 KiB (close to the largest a
// message may be) declared, encoded as JSON and sent.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/platform/WallpaperFunctions.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WallpaperLink.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"

namespace {

int64_t g_now = 0;
int64_t Clock() { return g_now; }
int64_t g_handled = 0;
void Count(const std::string&) { ++g_handled; }

// The manager's socket is one end of a local pair; the other end plays the host.
struct Link {
    int host = -1;
    Link() {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        host = fds[1];
        // The link reads until nothing waits, as on its own non-blocking connection.
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL, 0) | O_NONBLOCK);
        g_fInhibitDefaultOutput = true;
        Wallpaper::SetClock(Clock);
        Wallpaper::InitNetworkManager();
        Wallpaper::NetworkManager* m = Wallpaper::GetNetworkManager();
        m->DropSocket();
        m->m_socket = new zvSocket(fds[0], eSocketType_tcp, 1 << 30, true);
        m->m_lastPing = g_now;  // no ping during the measurement
    }
    ~Link() {
        Wallpaper::FreeNetworkManager();
        Wallpaper::SetClock(nullptr);
        close(host);
    }
    void Drain() const {
        char buffer[65536];
        while (recv(host, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }
};

std::string Framed(const std::string& text) {
    std::string out(4, '\0');
    const uint32_t n = uint32_t(text.size());
    std::memcpy(out.data(), &n, 4);
    return out + text;
}

void ThousandMessagesInOneProcess(benchmark::State& state) {
    Link link;
    Wallpaper::SetMessageHandler(Count);
    std::string batch;
    for (int i = 0; i < 1000; ++i) batch += Framed(R"({"type": "ping_reply", "value": )" + std::to_string(i) + "}");
    g_handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        send(link.host, batch.data(), batch.size(), 0);
        state.ResumeTiming();
        Wallpaper::GetNetworkManager()->Process();
    }
    state.counters["messages_per_call"] = double(g_handled) / double(state.iterations());
    state.SetItemsProcessed(g_handled);
    Wallpaper::SetMessageHandler(nullptr);
}
BENCHMARK(ThousandMessagesInOneProcess)->Unit(benchmark::kMicrosecond);

void LargeConfigurationEncodedAndSent(benchmark::State& state) {
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    Link link;
    g_fDoWallpaper = true;
    // About 60 KiB of definition: the definition message is the larger of the two.
    std::string json = "[";
    for (int i = 0; i < 1600; ++i)
        json += std::string(i ? "," : "") + R"({"name": "setting_)" + std::to_string(i) + R"(", "value": "value)" +
                std::to_string(i) + R"("})";
    json += "]";
    RValue definition;
    definition.kind = KIND_UNDEFINED;
    JsonParse(&definition, json.c_str());
    for (auto _ : state) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        Wallpaper::wallpaper_set_config(result, nullptr, nullptr, 1, &definition);
        state.PauseTiming();
        link.Drain();
        state.ResumeTiming();
    }
    state.counters["definition_bytes"] = double(Wallpaper::ConfigDefinitionJson().size());
    FREE_RValue(&definition);
    Wallpaper::WallpaperFunctions_Reset();
    g_fDoWallpaper = false;
}
BENCHMARK(LargeConfigurationEncodedAndSent)->Unit(benchmark::kMillisecond);

}  // namespace

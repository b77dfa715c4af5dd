#include "tests/app/harness/Harness.h"

#include <optional>

#include "tests/app/harness/SaveArea.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/core/TovarinApp.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/GameHeader.h"
#include "runtime/driver/Runner.h"
#include "runtime/platform/HttpClient.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Object.h"

namespace {

using json = nlohmann::json;

class HarnessClock : public TimingClock {
public:
    explicit HarnessClock(int64_t start) : now(start) {}
    int64_t now;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros > 0 ? micros : 1; }
};

ZVRValue FromJson(const json& v, const std::string& where) {
    ZVRValue out;
    if (v.is_number()) return ZVRValue{v.get<double>()};
    if (v.is_boolean()) return ZVRValue{v.get<bool>() ? 1.0 : 0.0};
    if (v.is_string()) {
        ZVCreateString(&out, v.get<std::string>().c_str());
        return out;
    }
    throw HarnessError(where + ": only numbers, booleans and strings can be set");
}

json ToJson(const ZVRValue& v) {
    switch (v.kind & KIND_MASK) {
        case KIND_NUMBER:
            return v.val;
        case KIND_STRING: {
            const char* text = RValueStringText(&v);
            return text ? json(text) : json();
        }
        case KIND_BOOL:
            return v.val != 0;
        case KIND_INT32:
            return v.v32;
        case KIND_INT64:
            return v.v64;
        case KIND_ARRAY: {
            json items = json::array();
            const int n = v.pRefArray ? v.pRefArray->m_length : 0;
            for (int i = 0; i < n; ++i) items.push_back(ToJson(static_cast<const ZVRValue&>(v.pRefArray->m_items[i])));
            return items;
        }
        default:
            return nullptr;
    }
}

ZVRValue Call(const char* name, std::initializer_list<ZVRValue> arguments) {
    int id = -1;
    if (!Code_Function_Find(name, &id)) throw HarnessError(std::string("no built-in ") + name);
    std::vector<ZVRValue> copies(arguments);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : copies) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id, pointers.data());
    return result;
}

// The process's time zone for one run, put back afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const std::string& zone) {
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

}  // namespace

std::string Harness_Run(const std::string& fixtureJson, const HarnessDuring& during) {
    json f;
    try {
        f = json::parse(fixtureJson);
    } catch (const json::exception& e) {
        throw HarnessError(std::string("the fixture is not valid JSON: ") + e.what());
    }
    if (!f.is_object()) throw HarnessError("the fixture must be a JSON object");
    // Checked before anything global is changed: a refusal leaves the process as it was.
    if (f.contains("steps") && !f["steps"].is_number_integer()) throw HarnessError("\"steps\" must be 0 to 100000");
    const int64_t steps = f.value("steps", int64_t(0));
    if (steps < 0 || steps > 100000) throw HarnessError("\"steps\" must be 0 to 100000");
    if (f.contains("debug") && !f["debug"].is_boolean()) throw HarnessError("\"debug\" must be true or false");
    const std::string game = (std::filesystem::current_path() / "tovarin-bundle" / "game.ios").string();
    if (!std::filesystem::exists(game)) throw HarnessError("no packed file at " + game);
    std::optional<SaveArea> ownSaveArea;
    if (SaveArea::Active() == 0) ownSaveArea.emplace();
    ZoneScope zone(f.value("tz", std::string("UTC0")));
    HarnessClock clock(f.value("clock", int64_t(1000000)));
    TimingClock* previousClock = Timing_SetClock(&clock);
    g_fInhibitDefaultOutput = true;
    static char arg0[] = "tovarin";
    std::string gameArg = game;
    char* argv[] = {arg0, const_cast<char*>("-game"), gameArg.data(), const_cast<char*>("-headless"), nullptr};
    Platform_StoreArguments(4, argv);
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    g_bGetResolution = 1;
    g_GameLoadFailed = false;
    json dump = json::object();
    std::string failure;
    {
        // The run ends by itself one frame after the fixture's last; a run
        // with `during` may take up to kDuringFrames more and is ended after it.
        constexpr int64_t kDuringFrames = 1000;
        RunnerDriver driver(Tovarin_InitLLVM, 2 + steps + 1 + (during ? kDuringFrames : 0));
        driver.ApplicationDidFinishLaunching();
        const int64_t lastFrame = 2 + steps + (during ? kDuringFrames : 0);
        auto frames = [&](int64_t n) {
            if (driver.Frames() + n > lastFrame) throw HarnessError("more frames than a run may take");
            const int64_t until = driver.Frames() + n;
            for (int guard = 0; guard < 100000 && driver.Frames() < until; ++guard)
                if (driver.TimerFunc()) break;
        };
        try {
            frames(2);
            if (driver.State() != RunnerDriver::kRunning) throw HarnessError("tovarin did not start");
            // The header's bit 0 clear is a file packed for debugging.
            if (f.value("debug", false) && g_pZVHeader) g_pZVHeader[0] &= uint8_t(~1u);
            if (f.contains("globals")) {
                if (!f["globals"].is_object()) throw HarnessError("\"globals\" must be an object");
                for (const auto& [name, value] : f["globals"].items()) {
                    ZVRValue key;
                    ZVCreateString(&key, name.c_str());
                    Call("variable_global_set", {key, FromJson(value, "global " + name)});
                }
            }
            frames(steps);
            if (during) during(frames);
            if (f.contains("dump") && f["dump"].contains("globals")) {
                json globals = json::object();
                for (const json& n : f["dump"]["globals"]) {
                    if (!n.is_string()) throw HarnessError("dumped globals are names");
                    ZVRValue key;
                    ZVCreateString(&key, n.get<std::string>().c_str());
                    globals[n.get<std::string>()] = ToJson(Call("variable_global_get", {key}));
                }
                dump["globals"] = globals;
            }
            if (f.contains("dump") && f["dump"].contains("instances")) {
                json counts = json::object();
                for (const json& n : f["dump"]["instances"]) {
                    const int object = n.is_string() ? Object_Find(n.get<std::string>().c_str()) : -1;
                    if (object < 0) throw HarnessError("dumped instances name objects: " + n.dump());
                    counts[n.get<std::string>()] = Call("instance_number", {ZVRValue{double(object)}}).val;
                }
                dump["instances"] = counts;
            }
        } catch (const HarnessError& e) {
            failure = e.what();
        }
        if (during) driver.ApplicationShouldTerminate();
        for (int guard = 0; guard < 100000; ++guard)
            if (driver.TimerFunc()) break;
    }
    // No request of this run outlives it.
    HttpClient_Shutdown();
    CommandLine_Reset();
    Platform_ResetPrePends();
    Binding_SetCompiledApplication(nullptr);
    Timing_SetClock(previousClock);
    g_fInhibitDefaultOutput = false;
    if (!failure.empty()) throw HarnessError(failure);
    return dump.dump(1);
}

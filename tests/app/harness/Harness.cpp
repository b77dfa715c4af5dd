#include "tests/app/harness/Harness.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/TovarinApp.h"
#include "runtime/builtins/platform/HttpFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/driver/Runner.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/view/OpenGLView.h"
#include "runtime/layers/ViewMouse.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/http/HttpRequestHandler.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Object.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/harness/TestFolders.h"
#include "tests/support/HeadlessRunArguments.h"
#include "tests/support/core/TestEnvironment.h"

extern char** environ;

namespace {

using json = nlohmann::json;

// The fixture's clock: microseconds since 1970, read as the monotonic clock
// (get_timer counts from the start) and as the wall clock (dates, `today`,
// sync stamps). It moves as frames sleep and when a "clock" action sets it.
class HarnessClock : public TimingClock {
public:
    explicit HarnessClock(int64_t start) : now(start) {}
    int64_t now;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros > 0 ? micros : 1; }
    int64_t WallMicros() override { return now; }
};

// Without "clock": 2026-01-01 12:00 UTC, the same date in every zone the tests use.
constexpr int64_t kDefaultClock = 1767268800000000;

// ---- what a run records ------------------------------------------------------

struct StandingReply {
    std::string match;
    HarnessReply reply;
    bool used = false;
};

struct Recording {
    std::vector<HarnessRequest> requests;
    std::deque<std::pair<int32_t, HarnessReply>> due;  // delivered before the next frame
    std::vector<StandingReply> standing;
    std::vector<std::string> links, messages;
    std::optional<std::string> clipboard;
    std::string saveRoot;
    // The fixture's "panels": answers taken in order by the open and save
    // panels (none: a cancel), and what each panel was shown.
    std::deque<std::optional<std::string>> panelAnswers;
    json panelsShown = json::array();
};

Recording& Rec() {
    static Recording recording;
    return recording;
}

// The file panels of a run whose fixture answers them: each takes the next
// answer (the path as the fixture gives it, relative to the save area), and
// one with no answer left is cancelled.
bool AnswerPanel(const char* kind, const char* filter, const char* fileName, std::string* chosen) {
    Rec().panelsShown.push_back(
        {{"panel", kind}, {"filter", filter ? filter : ""}, {"name", fileName ? fileName : ""}});
    if (Rec().panelAnswers.empty()) return false;
    const std::optional<std::string> answer = Rec().panelAnswers.front();
    Rec().panelAnswers.pop_front();
    if (!answer) return false;
    *chosen = *answer;
    return true;
}
bool AnswerOpen(const char* filter, const char* fileName, const char*, const char*, std::string* chosen) {
    return AnswerPanel("open", filter, fileName, chosen);
}
bool AnswerSave(const char* filter, const char* fileName, const char*, const char*, std::string* chosen) {
    return AnswerPanel("save", filter, fileName, chosen);
}
constexpr FilePanels kAnsweredPanels{AnswerOpen, AnswerSave};

void Intercept(const HttpClientRequest& request, uint64_t) {
    HarnessRequest r;
    r.id = request.tag;
    r.url = request.url;
    if (request.hasBody) r.body = request.body;
    {
        HTTP_AutoMutex lock;
        HTTP_REQ_CONTEXT* record = Http_FindRecord(request.tag);
        if (record && record->m_pProcess == HttpGetFileCallback && record->m_pUserData) {
            r.kind = "get_file";
            r.target = static_cast<const char*>(record->m_pUserData);
            if (r.target.rfind(Rec().saveRoot, 0) == 0) r.target.erase(0, Rec().saveRoot.size());
        }
    }
    if (r.kind.empty()) {
        const std::string method = request.method.empty() ? "GET" : request.method;
        const bool form = std::any_of(request.headers.begin(), request.headers.end(), [](const auto& h) {
            return h.first == "Content-Type" && h.second == "application/x-www-form-urlencoded";
        });
        if (method == "POST" && form)
            r.kind = "post";
        else if (method == "GET" && !request.hasBody)
            r.kind = "get";
        else
            for (char c : method) r.kind += char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (StandingReply& s : Rec().standing) {
        if (s.used || r.url.find(s.match) == std::string::npos) continue;
        s.used = true;
        Rec().due.emplace_back(r.id, s.reply);
        break;
    }
    Rec().requests.push_back(std::move(r));
}

// The replies due, as the network's would come: through the request handler
// into the request records, which the frame turns into HTTP events.
void Deliver() {
    while (!Rec().due.empty()) {
        const auto [id, reply] = Rec().due.front();
        Rec().due.pop_front();
        auto request = std::find_if(Rec().requests.begin(), Rec().requests.end(),
                                    [id = id](const HarnessRequest& r) { return r.id == id; });
        HttpClientReply r;
        r.tag = id;
        r.status = reply.httpStatus;
        r.finalUrl = request != Rec().requests.end() ? request->url : "";
        if (request != Rec().requests.end()) request->answered = true;
        if (reply.status == 0) {
            r.body.assign(reply.body.begin(), reply.body.end());
            HTTPRequestHandler::getInstance()->RequestFinished(r);
        } else {
            r.errorDescription = reply.body;
            HTTPRequestHandler::getInstance()->RequestFailed(r);
        }
    }
}

void RecordMessage(const char* text) { Rec().messages.emplace_back(text ? text : ""); }

bool RecordLink(const char* const* argv) {
    Rec().links.emplace_back(argv[0] && argv[1] ? argv[1] : "");
    return true;
}

bool ClipboardHasText() { return Rec().clipboard && !Rec().clipboard->empty(); }
char* ClipboardGetText() { return Rec().clipboard ? strdup(Rec().clipboard->c_str()) : nullptr; }
bool ClipboardSetText(const char* text) {
    Rec().clipboard = text ? text : "";
    return true;
}
const ClipboardAccess kClipboard = {ClipboardHasText, ClipboardGetText, ClipboardSetText};

// ---- values --------------------------------------------------------------------

ZVRValue FromJson(const json& v, const std::string& where) {
    ZVRValue out;
    if (v.is_number()) return ZVRValue{v.get<double>()};
    if (v.is_boolean()) return ZVRValue{v.get<bool>() ? 1.0 : 0.0};
    if (v.is_string()) {
        ZVCreateString(&out, v.get<std::string>().c_str());
        return out;
    }
    throw HarnessError(where + ": only numbers, booleans, strings and lists can be set");
}

// Also arrays (nested as script arrays), for fields and script arguments.
ZVRValue FromJsonDeep(const json& v, const std::string& where) {
    if (!v.is_array()) return FromJson(v, where);
    ZVRValue array = tovarin::rt::Array({});
    for (size_t i = 0; i < v.size(); ++i) tovarin::rt::SetElement(array, int(i), FromJsonDeep(v[i], where));
    return array;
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

ZVRValue Call(const char* name, std::vector<ZVRValue> copies) {
    int id = -1;
    if (!Code_Function_Find(name, &id)) throw HarnessError(std::string("no built-in ") + name);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : copies) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id,
                             pointers.empty() ? nullptr : pointers.data());
    return result;
}

ZVRValue Text(const std::string& text) {
    ZVRValue v;
    ZVCreateString(&v, text.c_str());
    return v;
}

std::string Base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

bool FromBase64(const std::string& text, std::string& out) {
    out.clear();
    uint32_t bits = 0;
    int count = 0;
    size_t pad = 0;
    for (char c : text) {
        int d = -1;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        if (c >= '0' && c <= '9') d = c - '0' + 52;
        if (c == '+') d = 62;
        if (c == '/') d = 63;
        if (c == '=') {
            ++pad;
            continue;
        }
        if (d < 0 || pad) return false;
        bits = (bits << 6) | uint32_t(d);
        if (++count == 4) {
            out += char(bits >> 16), out += char(bits >> 8), out += char(bits);
            bits = 0, count = 0;
        }
    }
    if (count == 1 || pad > 2) return false;
    if (count == 2) out += char(bits >> 4);
    if (count == 3) out += char(bits >> 10), out += char(bits >> 2);
    return true;
}

// Text when it is UTF-8 without zero bytes; else base64.
json FileContent(const std::string& bytes) {
    bool text = true;
    for (size_t i = 0; i < bytes.size() && text;) {
        const auto c = uint8_t(bytes[i]);
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (c == 0 || n == 9 || i + n >= bytes.size() + (n ? 0 : 1)) {
            text = false;
            break;
        }
        for (size_t k = 1; k <= n; ++k)
            if ((uint8_t(bytes[i + k]) >> 6) != 2) text = false;
        i += n + 1;
    }
    if (text) return bytes;
    return json{{"base64", Base64(bytes)}};
}

// The process's time zone for one run, put back afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const std::string& zone) {
        m_variable.emplace("TZ", zone);
        tzset();
    }
    ~ZoneScope() {
        m_variable.reset();
        tzset();
    }

private:
    std::optional<test_env::Scoped> m_variable;
};

// ---- checking a fixture before anything changes ----------------------------

int64_t CheckSteps(const json& v, const char* what) {
    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 100000)
        throw HarnessError(std::string("\"") + what + "\" must be 0 to 100000");
    return v.get<int64_t>();
}

HarnessReply ReplyOf(const json& r, const std::string& where) {
    if (!r.is_object()) throw HarnessError(where + " must be an object");
    HarnessReply reply;
    if (r.contains("http_status")) {
        if (!r["http_status"].is_number_integer()) throw HarnessError(where + ": \"http_status\" must be a number");
        reply.httpStatus = r["http_status"].get<int32_t>();
    }
    if (r.contains("status")) {
        if (!r["status"].is_number_integer() || (r["status"] != 0 && r["status"] != -1))
            throw HarnessError(where + ": \"status\" must be 0 or -1");
        reply.status = r["status"].get<int32_t>();
    }
    if (r.contains("body") && !r["body"].is_string()) throw HarnessError(where + ": \"body\" must be a text");
    reply.body = r.value("body", std::string());
    if (r.contains("body_base64") &&
        (!r["body_base64"].is_string() || !FromBase64(r["body_base64"].get<std::string>(), reply.body)))
        throw HarnessError(where + ": \"body_base64\" must be base64");
    if (r.contains("url") && !r["url"].is_string()) throw HarnessError(where + ": \"url\" must be a text");
    return reply;
}

const char* const kActions[] = {"globals", "set",         "create",    "call",  "user_event", "steps",  "reply",
                                "pointer", "button_down", "button_up", "wheel", "key_down",   "key_up", "clock"};

std::string ActionNames() {
    std::string names;
    for (const char* name : kActions) names += std::string(names.empty() ? "" : ", ") + name;
    return names;
}

// ---- input --------------------------------------------------------------------------

// The pointer's buttons as the runtime numbers them.
int ButtonNamed(const json& v) {
    if (v == "left") return 1;
    if (v == "right") return 2;
    if (v == "middle") return 3;
    return 0;
}

// A key code the keyboard events serve (0-7 stand for "no key" and "any key").
bool IsKeyCode(const json& v) { return v.is_number_integer() && v >= 8 && v <= 255; }

// The one character of a text, as a code point; 0 when it is not exactly one.
uint32_t OneCharacter(const std::string& text) {
    if (text.empty()) return 0;
    const auto c = uint8_t(text[0]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || text.size() != n) return 0;
    uint32_t v = n == 1 ? c : c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((uint8_t(text[i]) >> 6) != 2) return 0;
        v = (v << 6) | (uint8_t(text[i]) & 0x3F);
    }
    return v;
}

struct KeyDown {
    int key = 0;
    uint32_t character = 0;  // 0: types nothing
};
KeyDown KeyDownOf(const json& v) {
    const char* kMessage = "\"key_down\" must be a key code 8 to 255, or {\"key\": code, \"char\": one character}";
    if (IsKeyCode(v)) return {v.get<int>(), 0};
    if (!v.is_object() || !v.contains("key") || !IsKeyCode(v["key"])) throw HarnessError(kMessage);
    KeyDown down{v["key"].get<int>(), 0};
    for (const auto& [name, value] : v.items()) {
        if (name == "key") continue;
        if (name != "char" || !value.is_string() || !(down.character = OneCharacter(value.get<std::string>())))
            throw HarnessError(kMessage);
    }
    return down;
}

bool IsRoomPoint(const json& v) { return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number(); }

// What the input actions may ask, checked in order before the run: real
// input never presses a held button, and a press and release in one frame
// would reach no event, so a steps action must come between them.
class InputCheck {
public:
    explicit InputCheck(int64_t startClock) : m_clock(startClock) {}
    void Action(const std::string& kind, const json& v) {
        if (kind == "steps" && v.get<int64_t>() > 0) m_downThisFrame = 0;
        if (kind == "pointer" && !IsRoomPoint(v)) throw HarnessError("\"pointer\" must be [x, y], a room position");
        if (kind == "button_down" || kind == "button_up") Button(kind, v);
        if (kind == "wheel" && v != "up" && v != "down") throw HarnessError("\"wheel\" must be \"up\" or \"down\"");
        if (kind == "key_down") {
            const int key = KeyDownOf(v).key;
            if (m_keys.count(key)) throw HarnessError("\"key_down\": key " + std::to_string(key) + " is already down");
            m_keys.insert(key);
        }
        if (kind == "key_up") {
            if (!IsKeyCode(v)) throw HarnessError("\"key_up\" must be a key code 8 to 255");
            if (!m_keys.erase(v.get<int>()))
                throw HarnessError("\"key_up\": key " + std::to_string(v.get<int>()) + " is not down");
        }
        if (kind == "clock") {
            if (!v.is_number_integer() || v.get<int64_t>() < m_clock)
                throw HarnessError("\"clock\" must be microseconds, no earlier than the clock before it");
            m_clock = v.get<int64_t>();
        }
    }

private:
    void Button(const std::string& kind, const json& v) {
        const int button = ButtonNamed(v);
        if (!button) throw HarnessError("\"" + kind + "\" must be \"left\", \"right\" or \"middle\"");
        const int bit = 1 << button;
        const std::string name = v.get<std::string>();
        if (kind == "button_down") {
            if (m_held & bit) throw HarnessError("\"button_down\": " + name + " is already down");
            m_held |= bit;
            m_downThisFrame |= bit;
            return;
        }
        if (!(m_held & bit)) throw HarnessError("\"button_up\": " + name + " is not down");
        if (m_downThisFrame & bit)
            throw HarnessError("\"button_up\": " + name + " went down in the same frame; put steps between");
        m_held &= ~bit;
    }
    int m_held = 0, m_downThisFrame = 0;
    std::set<int> m_keys;
    int64_t m_clock;
};

// The frames a list of actions runs; the input state carries on from list to list.
int64_t CheckActions(const json& actions, InputCheck& input) {
    if (!actions.is_array()) throw HarnessError("\"actions\" must be a list");
    int64_t steps = 0;
    for (const json& a : actions) {
        if (!a.is_object() || a.size() != 1 ||
            std::find(std::begin(kActions), std::end(kActions), a.begin().key()) == std::end(kActions))
            throw HarnessError("an action is an object with one of " + ActionNames() + ": " + a.dump());
        if (a.contains("steps")) steps += CheckSteps(a["steps"], "steps");
        if (a.contains("reply")) ReplyOf(a["reply"], "a reply");
        input.Action(a.begin().key(), a.begin().value());
    }
    return steps;
}

// The frame the dump reads: {"name", "points": [[x, y]], "boxes": [{"rect", "background"}]}.
void CheckFrameDump(const json& spec) {
    const char* kMessage =
        "dumped \"frame\" is {\"name\": letters, digits, _ or -, \"points\": [[x, y]], "
        "\"boxes\": [{\"rect\": [x1, y1, x2, y2], \"background\": colour}]}";
    if (!spec.is_object() || !spec.contains("name") || !spec["name"].is_string()) throw HarnessError(kMessage);
    const std::string name = spec["name"];
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        }))
        throw HarnessError(kMessage);
    for (const auto& [key, value] : spec.items()) {
        if (key == "name") continue;
        if (key == "points" && value.is_array() && std::all_of(value.begin(), value.end(), IsRoomPoint)) continue;
        const auto box = [](const json& b) {
            return b.is_object() && b.size() == 2 && b.contains("rect") && b["rect"].is_array() &&
                   b["rect"].size() == 4 &&
                   std::all_of(b["rect"].begin(), b["rect"].end(), [](const json& n) { return n.is_number(); }) &&
                   b.contains("background") && b["background"].is_number_integer() && b["background"] >= 0 &&
                   b["background"] <= 0xFFFFFF;
        };
        if (key == "boxes" && value.is_array() && std::all_of(value.begin(), value.end(), box)) continue;
        throw HarnessError(kMessage);
    }
}

// ---- the data file -------------------------------------------------------------

std::string SourceRoot() { return testfolders::SourceRoot(); }

// ---- the recording objects -----------------------------------------------------

// Test-only objects, packed only into variant files ("recorder": true).
// `ob_harness_recorder`'s user events 11 to 15 (the gestures' click, double
// click, drag start, drag move and drop) each append [event, the
// dispatcher's `event`] to the global list the dump returns as "recorded",
// and to the instance's own `recorded`. `ob_harness_input`'s global mouse
// and <any key> events append [event name, mouse_x, mouse_y,
// keyboard_string, get_timer] to the list the dump returns as "inputs".
constexpr const char* kRecorderObject = "ob_harness_recorder";
constexpr const char* kInputObject = "ob_harness_input";
constexpr const char* kRecordedGlobal = "harness_recorded";
constexpr const char* kInputsGlobal = "harness_inputs";
constexpr int kGesturesObject = 40;
constexpr int kEventCreate = 0, kEventKeyboard = 5, kEventMouse = 6, kEventOther = 7, kEventDraw = 8,
              kEventKeyPress = 9, kEventKeyRelease = 10;

void Append(ZVRValue& list, const ZVRValue& entry) {
    if ((list.kind & KIND_MASK) != KIND_ARRAY) list = tovarin::rt::Array({});
    tovarin::rt::SetElement(list, tovarin::rt::Length(list), entry);
}

void AppendToGlobal(const char* name, const ZVRValue& entry) {
    ZVRValue list = tovarin::rt::Global(name);
    Append(list, entry);
    tovarin::rt::SetGlobal(name, list);
}

template <int Event>
TOVARIN_SCRIPT_SIGNATURE(RecordUserEvent) {
    (void)other, (void)argc, (void)args;
    using namespace tovarin::rt;
    const ZVRValue entry = Array({ZVRValue{double(Event)}, FieldOf(FirstInstance(kGesturesObject), "event")});
    AppendToGlobal(kRecordedGlobal, entry);
    ZVRValue own = FieldOf(self, "recorded");
    Append(own, entry);
    Set(self, "recorded", own);
    return result;
}

std::function<void(CInstance*)>& RecorderDrawHook() {
    static std::function<void(CInstance*)> hook;
    return hook;
}

// The recorder's Draw event: the test's drawing, with the recorder as self.
TOVARIN_SCRIPT_SIGNATURE(RecorderDraw) {
    (void)other, (void)argc, (void)args;
    if (RecorderDrawHook()) RecorderDrawHook()(self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(RecorderCreate) {
    (void)other, (void)argc, (void)args;
    tovarin::rt::Set(self, "recorded", tovarin::rt::Array({}));
    return result;
}

const char* EventTypeName(int type) {
    switch (type) {
        case kEventKeyboard:
            return "Keyboard";
        case kEventMouse:
            return "Mouse";
        case kEventKeyPress:
            return "KeyPress";
        default:
            return "KeyRelease";
    }
}

template <int Type, int Number>
TOVARIN_SCRIPT_SIGNATURE(RecordInput) {
    (void)other, (void)argc, (void)args;
    using namespace tovarin::rt;
    AppendToGlobal(kInputsGlobal,
                   Array({tovarin::rt::Text(std::string(EventTypeName(Type)) + "_" + std::to_string(Number)),
                          BuiltinVariable("mouse_x", self), BuiltinVariable("mouse_y", self),
                          BuiltinVariable("keyboard_string", self), tovarin::rt::Call(g_Func_get_timer, {}, self)}));
    return result;
}

struct TestEvent {
    const char* object;
    int type;  // the data file's event type
    int number;
    tovarin::rt::ScriptFn routine;
};
const TestEvent kTestEvents[] = {
    {kRecorderObject, kEventCreate, 0, RecorderCreate},
    {kRecorderObject, kEventOther, 21, RecordUserEvent<11>},
    {kRecorderObject, kEventOther, 22, RecordUserEvent<12>},
    {kRecorderObject, kEventOther, 23, RecordUserEvent<13>},
    {kRecorderObject, kEventOther, 24, RecordUserEvent<14>},
    {kRecorderObject, kEventOther, 25, RecordUserEvent<15>},
    {kRecorderObject, kEventDraw, 0, RecorderDraw},
    {kInputObject, kEventMouse, 53, RecordInput<kEventMouse, 53>},
    {kInputObject, kEventMouse, 54, RecordInput<kEventMouse, 54>},
    {kInputObject, kEventMouse, 55, RecordInput<kEventMouse, 55>},
    {kInputObject, kEventMouse, 50, RecordInput<kEventMouse, 50>},
    {kInputObject, kEventMouse, 51, RecordInput<kEventMouse, 51>},
    {kInputObject, kEventMouse, 52, RecordInput<kEventMouse, 52>},
    {kInputObject, kEventMouse, 56, RecordInput<kEventMouse, 56>},
    {kInputObject, kEventMouse, 57, RecordInput<kEventMouse, 57>},
    {kInputObject, kEventMouse, 58, RecordInput<kEventMouse, 58>},
    {kInputObject, kEventMouse, 60, RecordInput<kEventMouse, 60>},
    {kInputObject, kEventMouse, 61, RecordInput<kEventMouse, 61>},
    {kInputObject, kEventKeyboard, 1, RecordInput<kEventKeyboard, 1>},
    {kInputObject, kEventKeyPress, 1, RecordInput<kEventKeyPress, 1>},
    {kInputObject, kEventKeyRelease, 1, RecordInput<kEventKeyRelease, 1>},
};

std::string TestEventTypeName(int type) {
    if (type == kEventDraw) return "Draw";
    return type == kEventCreate ? "Create" : type == kEventOther ? "Other" : EventTypeName(type);
}

// The routine names, in the order they follow the application's in the variant's code list.
const std::vector<std::string>& TestCodeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const TestEvent& e : kTestEvents)
            out.push_back(std::string("ktl_Object_") + e.object + "_" + TestEventTypeName(e.type) + "_" +
                          std::to_string(e.number));
        return out;
    }();
    return names;
}

// The description's objects and code names for the recorders, after everything of the application's.
void AddRecorders(json& description) {
    int index = 0;
    for (const json& object : description["objects"]) index = std::max(index, object.value("index", 0) + 1);
    for (const char* object : {kRecorderObject, kInputObject}) {
        json events = json::array();
        for (size_t i = 0; i < std::size(kTestEvents); ++i) {
            if (std::string(kTestEvents[i].object) != object) continue;
            json event = {{"type", TestEventTypeName(kTestEvents[i].type)}, {"code", TestCodeNames()[i]}};
            if (kTestEvents[i].type != kEventCreate) event["number"] = kTestEvents[i].number;
            events.push_back(event);
        }
        description["objects"].push_back({{"index", index++}, {"name", object}, {"events", events}});
    }
    for (const std::string& name : TestCodeNames()) description["code"].push_back(name);
}

// The application's code table followed by the recorders'.
std::vector<CompiledCodeEntry>& TableWithRecorders() {
    static std::vector<CompiledCodeEntry> table = [] {
        int count = 0;
        const CompiledCodeEntry* own = Tovarin_CodeTable(&count);
        std::vector<CompiledCodeEntry> all(own, own + count);
        for (size_t i = 0; i < std::size(kTestEvents); ++i)
            all.push_back({TestCodeNames()[i].c_str(), kTestEvents[i].routine, nullptr});
        return all;
    }();
    return table;
}

// 64-bit FNV-1a: a name for the cache, not a safeguard against anyone.
struct Digest {
    uint64_t value = 1469598103934665603ull;
    void Add(const std::string& text) {
        for (unsigned char c : text) value = (value ^ c) * 1099511628211ull;
        value = (value ^ 0xff) * 1099511628211ull;  // ends each part, so "ab"+"c" differs from "a"+"bc"
    }
    // A file by path, size and time of change ("-" when it is missing).
    void AddFile(const std::filesystem::path& path) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
        Add(path.string());
        Add(ec ? "-" : std::to_string(size) + "@" + std::to_string(time.time_since_epoch().count()));
    }
};

// Files of earlier packers and assets pile up as the build changes:
// those not used for a day go, and so do leftovers of packers that died.
void PruneVariants(const std::filesystem::path& folder) {
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code own;
        if (it->last_write_time(own) < old && !own) std::filesystem::remove(it->path(), own);
    }
}

std::string PackedVariant(const std::string& text, const std::filesystem::path& assets,
                          const std::filesystem::path& folder) {
    const json description = json::parse(text);
    const std::filesystem::path packer = testfolders::BuildFolder() / "tools" / "packer";
    Digest digest;
    digest.Add(text);
    digest.AddFile(packer);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(assets, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) digest.AddFile(file);
    if (description.contains("fonts") && description["fonts"].is_array())
        for (const json& font : description["fonts"])
            if (font.contains("face") && font["face"].is_string()) digest.AddFile(font["face"].get<std::string>());

    std::filesystem::create_directories(folder, ec);
    if (ec) throw HarnessError("cannot make the folder for variant data files: " + folder.string());
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(digest.value));
    const std::filesystem::path packed = folder / (std::string(name) + ".ios");
    if (std::filesystem::exists(packed)) {
        // Marks it as in use, so that the pruning below never takes it.
        std::filesystem::last_write_time(packed, std::filesystem::file_time_type::clock::now(), ec);
        return packed.string();
    }
    PruneVariants(folder);
    const std::string own = (folder / (std::string(name) + "." + std::to_string(getpid()))).string();
    std::string descriptionPath = own + ".json";
    const std::string output = own + ".ios";
    std::ofstream(descriptionPath, std::ios::binary) << text;
    std::string packerPath = packer.string();
    std::string assetsPath = assets.string();
    char* argv[] = {packerPath.data(), descriptionPath.data(), const_cast<char*>(output.c_str()), assetsPath.data(),
                    nullptr};
    pid_t pid = -1;
    int status = -1;
    const bool packedWell = posix_spawn(&pid, packerPath.c_str(), nullptr, nullptr, argv, environ) == 0 &&
                            waitpid(pid, &status, 0) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::filesystem::remove(descriptionPath, ec);
    if (!packedWell) {
        std::filesystem::remove(output, ec);
        throw HarnessError("packing the variant data file failed (" + packerPath + ")");
    }
    std::filesystem::rename(output, packed, ec);
    if (ec) throw HarnessError("cannot put the variant data file in place: " + packed.string());
    return packed.string();
}

// A data file packed for the fixture's variant (debug mode, chosen "M"
// heights, the recording objects). Packing renders every font and encodes
// every texture page, which took about half of a short test's run, and each
// test runs in a process of its own: the packed files are kept on disk in
// the build folder ("harness-variants"), named by a digest of everything the
// packer reads (the description, the packer program itself, the asset files
// and the font faces the description names, each by path, size and time of
// change). A file is written under a name of its own and renamed into place,
// so processes packing the same variant at once never read a partial file.
class Variants {
public:
    std::string Get(const json& f) {
        const bool debug = f.value("debug", false);
        const json heights = f.contains("m_height") ? f["m_height"] : json();
        const bool recorder = f.value("recorder", false);
        const bool login = f.value("login", false);
        const std::string key = std::string(debug ? "debug" : "release") + (recorder ? "+recorder" : "") +
                                (login ? "+login" : "") + heights.dump();
        if (auto it = m_files.find(key); it != m_files.end()) return it->second;
        const std::string packed =
            PackedVariant(Description(debug, heights, recorder, login).dump(), SourceRoot() + "/assets",
                          testfolders::BuildFolder() / "harness-variants");
        m_files[key] = packed;
        return packed;
    }

private:
    static json Description(bool debug, const json& heights, bool recorder, bool login) {
        const std::string path = SourceRoot() + "/assets/tovarin.json";
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) throw HarnessError("cannot read the game's description " + path);
        std::stringstream text;
        text << in.rdbuf();
        json description = json::parse(text.str(), nullptr, false);
        if (description.is_discarded()) throw HarnessError("the game's description " + path + " is no JSON");
        description["debug"] = debug;
        if (recorder) AddRecorders(description);
        // The start room holds the login screen, whose fields and buttons
        // would take the keys and presses of every other test: it is placed
        // only for fixtures that ask for it.
        if (!login)
            for (json& room : description["rooms"]) {
                json& placed = room["instances"];
                if (!placed.is_array()) continue;
                for (size_t i = placed.size(); i-- > 0;)
                    if (placed[i].value("object", json()) == "ob_login") placed.erase(i);
            }
        if (heights.is_number_integer()) {
            for (json& font : description["fonts"]) font["lineHeight"] = heights;
        } else if (heights.is_array()) {
            for (json& font : description["fonts"]) {
                const size_t index = font.value("index", size_t(0));
                if (index < heights.size() && !heights[index].is_null()) font["lineHeight"] = heights[index];
            }
        }
        return description;
    }

    std::map<std::string, std::string> m_files;
};

Variants& TheVariants() {
    static Variants variants;
    return variants;
}

// ---- actions ---------------------------------------------------------------------

int ObjectNamed(const json& name, const std::string& where) {
    const int object = name.is_string() ? Object_Find(name.get<std::string>().c_str()) : -1;
    if (object < 0) throw HarnessError(where + ": no object " + name.dump());
    return object;
}

// The instances of an object: the first, or all with "all": true.
std::vector<ZVRValue> InstancesOf(const json& a, const std::string& where) {
    const int object = ObjectNamed(a.contains("object") ? a["object"] : json(), where);
    const int n = int(Call("instance_number", {ZVRValue{double(object)}}).val);
    if (n == 0) throw HarnessError(where + ": no instance of " + a["object"].get<std::string>());
    std::vector<ZVRValue> out;
    const int count = a.value("all", false) ? n : 1;
    for (int i = 0; i < count; ++i)
        out.push_back(Call("instance_find", {ZVRValue{double(object)}, ZVRValue{double(i)}}));
    return out;
}

void SetFields(const ZVRValue& instance, const json& fields, const std::string& where) {
    if (!fields.is_object()) throw HarnessError(where + ": \"fields\" must be an object");
    for (const auto& [name, value] : fields.items())
        tovarin::rt::SetInstanceVariable(instance, name.c_str(), FromJsonDeep(value, where + " field " + name));
}

void SetGlobals(const json& globals) {
    if (!globals.is_object()) throw HarnessError("\"globals\" must be an object");
    for (const auto& [name, value] : globals.items())
        Call("variable_global_set", {Text(name), FromJsonDeep(value, "global " + name)});
}

// A script by name (the script table, else the application's code table),
// or with "builtin" a built-in.
ZVRValue CallScript(const json& a) {
    if (!a.is_object()) throw HarnessError("a call must be an object");
    const bool builtin = a.contains("builtin");
    const json& named = builtin ? a["builtin"] : a.contains("script") ? a["script"] : json();
    if (!named.is_string()) throw HarnessError("a call names its \"script\" or \"builtin\"");
    const std::string name = named;
    const std::string where = "call " + name;
    std::vector<ZVRValue> args;
    if (a.contains("args")) {
        if (!a["args"].is_array()) throw HarnessError(where + ": \"args\" must be a list");
        for (const json& v : a["args"]) args.push_back(FromJsonDeep(v, where));
    }
    if (builtin) return Call(name.c_str(), args);
    CInstance* self =
        a.contains("self") ? tovarin::rt::InstanceOf(InstancesOf({{"object", a["self"]}}, where)[0]) : nullptr;
    ZVRValue result;
    const int id = Script_Find_Id(name.c_str());
    if (id >= 0) {
        std::vector<RValue> plain(args.begin(), args.end());
        Script_Perform(id, self, self, int(plain.size()), &result, plain.empty() ? nullptr : plain.data());
        return result;
    }
    int count = 0;
    const CompiledCodeEntry* table = Tovarin_CodeTable(&count);
    const std::string entry = "ktl_Script_" + name;
    for (int i = 0; i < count; ++i) {
        if (entry != table[i].name) continue;
        std::vector<ZVRValue*> pointers;
        for (ZVRValue& v : args) pointers.push_back(&v);
        table[i].function(self, self, result, int(pointers.size()), pointers.empty() ? nullptr : pointers.data());
        return result;
    }
    throw HarnessError(where + ": no script of that name");
}

// The window position at which the axis's mouse variable reads the room
// coordinate (through the views, as the running room maps it); the step's
// pointer is left there.
int WindowPositionFor(bool x, double room, const std::string& where) {
    const int want = int(room);
    int32_t& pos = x ? g_MousePosX[0] : g_MousePosY[0];
    auto read = [&](int p) {
        pos = p;
        return int(x ? GR_Window_Views_Mouse_Get_X(0) : GR_Window_Views_Mouse_Get_Y(0));
    };
    const int at0 = read(0), at1000 = read(1000);
    const double scale = (at1000 - at0) / 1000.0;
    const int guess = scale != 0 ? int((want - at0) / scale) : 0;
    for (int d = 0; d <= 4; ++d)
        for (int p : {guess - d, guess + d})
            if (read(p) == want) return p;
    throw HarnessError(where + ": no window position gives " + (x ? "mouse_x " : "mouse_y ") + std::to_string(want));
}

// Puts the pointer where mouse_x and mouse_y read the given room position,
// for code run at once (the next frame takes the platform's pointer again).
void PlaceMouse(const json& a, const std::string& where) {
    for (const char* axis : {"mouse_x", "mouse_y"}) {
        if (!a.contains(axis)) continue;
        if (!a[axis].is_number()) throw HarnessError(where + ": \"" + axis + "\" must be a number");
        WindowPositionFor(axis[6] == 'x', a[axis].get<double>(), where);
    }
}

// The input actions: they change what the platform reports, which the next
// frame takes in as it would real input, so the runtime's own mouse and
// key events run from them.
void Input(const std::string& kind, const json& v, HarnessClock& clock) {
    if (kind == "pointer") {
        g_MouseX = WindowPositionFor(true, v[0].get<double>(), "pointer");
        g_MouseY = WindowPositionFor(false, v[1].get<double>(), "pointer");
    }
    if (kind == "button_down" || kind == "button_up") IO_Button_Event(ButtonNamed(v), kind == "button_down");
    if (kind == "wheel") IO_Wheel_Event(v == "up" ? 1 : -1);
    if (kind == "key_down") {
        const KeyDown down = KeyDownOf(v);
        IO_Key_Event(cIO_Keymap_Get(down.key), true);
        if (down.character) IO_Char_Event(down.character);
    }
    if (kind == "key_up") IO_Key_Event(cIO_Keymap_Get(v.get<int>()), false);
    if (kind == "clock") {
        if (v.get<int64_t>() < clock.now)
            throw HarnessError("\"clock\": " + v.dump() + " lies before the running clock, " +
                               std::to_string(clock.now) + " (frames move it on)");
        clock.now = v.get<int64_t>();
    }
}

// ---- running the actions --------------------------------------------------------------

// What the actions of a run act on; Harness_Act reaches it while the run is on.
struct RunningActions {
    std::function<void(int64_t)> frames;
    HarnessClock& clock;
    InputCheck& input;
    json& results;
};
RunningActions* g_running = nullptr;

// Makes the run's actions reachable for its length.
class RunningScope {
public:
    explicit RunningScope(RunningActions* running) { g_running = running; }
    ~RunningScope() { g_running = nullptr; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

void SetAction(const json& v);
void Create(const json& a);
void UserEvent(const json& a);
void Reply(const json& a);

// Actions already checked, in order.
void RunActions(const json& actions, RunningActions& run) {
    for (const json& a : actions) {
        const std::string kind = a.begin().key();
        const json& v = a.begin().value();
        if (kind == "globals") SetGlobals(v);
        if (kind == "set") SetAction(v);
        if (kind == "create") Create(v);
        if (kind == "call") run.results.push_back(ToJson(CallScript(v)));
        if (kind == "user_event") UserEvent(v);
        if (kind == "steps") run.frames(v.get<int64_t>());
        if (kind == "reply") Reply(v);
        Input(kind, v, run.clock);
    }
}

// ---- the frame -----------------------------------------------------------------------

// The application surface as the last frame left it; empty when there is none.
HarnessFrame ReadFrame() {
    HarnessFrame frame;
    const int id = g_ApplicationSurface;
    if (!GR_Surface_Exists(id)) return frame;
    const int w = GR_Surface_Get_Width(id), h = GR_Surface_Get_Height(id);
    uint8_t* pixels = Graphics::Surface_GrabRect(GR_Texture_Get_Surface(GR_Surface_Get_Texture(id)), 0, 0, w, h);
    if (!pixels) return frame;
    frame.width = w;
    frame.height = h;
    // The application surface is a render target like any surface: its
    // first row read is the room's top.
    const size_t row = size_t(w) * 4;
    frame.rgba.assign(pixels, pixels + row * size_t(h));
    MemoryManager::Free(pixels);
    // The window shows the surface opaque.
    for (size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;
    frame.roomWidth = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
    frame.roomHeight = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
    return frame;
}

json DumpFrame(const json& spec) {
    const HarnessFrame frame = ReadFrame();
    if (frame.Empty()) throw HarnessError("dumped \"frame\": the room has drawn no frame to read");
    const std::string path = frame.SavePNG(spec["name"].get<std::string>());
    if (path.empty()) throw HarnessError("dumped \"frame\": the PNG file could not be written");
    std::cout << "frame written to " << path << "\n";
    json out = {{"png", path}, {"width", frame.width}, {"height", frame.height}};
    if (spec.contains("points")) {
        json colours = json::array();
        for (const json& p : spec["points"]) {
            const std::optional<uint32_t> c = frame.At(p[0].get<double>(), p[1].get<double>());
            colours.push_back(c ? json(*c) : json());
        }
        out["points"] = colours;
    }
    if (spec.contains("boxes")) {
        json boxes = json::array();
        for (const json& b : spec["boxes"]) {
            const json& r = b["rect"];
            const HarnessBox area{int(r[0].get<double>()), int(r[1].get<double>()), int(r[2].get<double>()),
                                  int(r[3].get<double>())};
            const std::optional<HarnessBox> box = frame.BoundingBox(area, b["background"].get<uint32_t>());
            boxes.push_back(box ? json::array({box->x1, box->y1, box->x2, box->y2}) : json());
        }
        out["boxes"] = boxes;
    }
    return out;
}

void UserEvent(const json& a) {
    const std::string where = "user_event";
    if (!a.is_object()) throw HarnessError("a user_event must be an object");
    if (!a.contains("event") || !a["event"].is_number_integer() || a["event"] < 0 || a["event"] > 15)
        throw HarnessError(where + ": \"event\" must be 0 to 15");
    const std::vector<ZVRValue> instances = InstancesOf(a, where);
    PlaceMouse(a, where);
    for (const ZVRValue& id : instances)
        if (CInstance* self = tovarin::rt::InstanceOf(id))
            Perform_Event(self, self, EVENT_OTHER, 10 + a["event"].get<int>());
}

void SetAction(const json& v) {
    if (!v.is_object()) throw HarnessError("a set must be an object");
    for (const ZVRValue& id : InstancesOf(v, "set")) SetFields(id, v.contains("fields") ? v["fields"] : json(), "set");
}

void Create(const json& a) {
    const std::string where = "create";
    if (!a.is_object()) throw HarnessError("a create must be an object");
    const int object = ObjectNamed(a.contains("object") ? a["object"] : json(), where);
    const std::string layer = a.value("layer", std::string("la_12"));
    if (!Call("layer_exists", {Text(layer)}).val) throw HarnessError(where + ": no layer " + layer + " in the room");
    const ZVRValue id = Call("instance_create_layer", {ZVRValue{a.value("x", 0.0)}, ZVRValue{a.value("y", 0.0)},
                                                       Text(layer), ZVRValue{double(object)}});
    if (a.contains("fields")) SetFields(id, a["fields"], where);
}

void Reply(const json& a) {
    const HarnessReply reply = ReplyOf(a, "a reply");
    const std::string match = a.value("url", std::string());
    for (const HarnessRequest& r : Rec().requests) {
        const bool due =
            std::any_of(Rec().due.begin(), Rec().due.end(), [&](const auto& d) { return d.first == r.id; });
        if (r.answered || due || r.url.find(match) == std::string::npos) continue;
        Rec().due.emplace_back(r.id, reply);
        return;
    }
    throw HarnessError("no unanswered request to reply to: \"" + match + "\"");
}

// ---- the dump ----------------------------------------------------------------------

json DumpFields(const json& spec) {
    if (!spec.is_object()) throw HarnessError("dumped fields are {object: [names]}");
    json out = json::object();
    for (const auto& [object, names] : spec.items()) {
        const int index = ObjectNamed(json(object), "dumped fields");
        if (!names.is_array()) throw HarnessError("dumped fields of " + object + " are a list of names");
        json instances = json::array();
        const int n = int(Call("instance_number", {ZVRValue{double(index)}}).val);
        for (int i = 0; i < n; ++i) {
            const ZVRValue id = Call("instance_find", {ZVRValue{double(index)}, ZVRValue{double(i)}});
            json fields = json::object();
            for (const json& name : names) {
                if (!name.is_string()) throw HarnessError("dumped fields of " + object + " are a list of names");
                fields[name.get<std::string>()] =
                    ToJson(tovarin::rt::InstanceVariable(id, name.get<std::string>().c_str()));
            }
            instances.push_back(fields);
        }
        out[object] = instances;
    }
    return out;
}

json DumpStructures(const json& names, bool maps) {
    const char* what = maps ? "ds_maps" : "ds_lists";
    if (!names.is_array()) throw HarnessError(std::string("dumped ") + what + " are global names");
    json out = json::object();
    for (const json& n : names) {
        if (!n.is_string()) throw HarnessError(std::string("dumped ") + what + " are global names");
        const ZVRValue handle = Call("variable_global_get", {Text(n.get<std::string>())});
        const bool exists = (handle.kind & KIND_MASK) != KIND_UNDEFINED &&
                            Call(maps ? "ds_exists" : "ds_exists", {handle, ZVRValue{maps ? 1.0 : 2.0}}).val != 0;
        if (!exists) {
            out[n.get<std::string>()] = nullptr;
            continue;
        }
        if (!maps) {
            json items = json::array();
            const int size = int(Call("ds_list_size", {handle}).val);
            for (int i = 0; i < size; ++i)
                items.push_back(ToJson(Call("ds_list_find_value", {handle, ZVRValue{double(i)}})));
            out[n.get<std::string>()] = items;
            continue;
        }
        json entries = json::object();
        const int size = int(Call("ds_map_size", {handle}).val);
        ZVRValue key = Call("ds_map_find_first", {handle});
        for (int i = 0; i < size; ++i) {
            const json k = ToJson(key);
            const std::string text = k.is_string() ? k.get<std::string>() : k.dump();
            entries[text] = ToJson(Call("ds_map_find_value", {handle, key}));
            key = Call("ds_map_find_next", {handle, key});
        }
        out[n.get<std::string>()] = entries;
    }
    return out;
}

json DumpFiles(const json& spec) {
    namespace fs = std::filesystem;
    const std::string root = Rec().saveRoot;
    std::vector<std::string> wanted;
    if (spec.is_array()) {
        for (const json& p : spec) {
            if (!p.is_string()) throw HarnessError("dumped files are true or a list of paths");
            wanted.push_back(p.get<std::string>());
        }
    } else if (spec != true) {
        throw HarnessError("dumped files are true or a list of paths");
    }
    json out = json::object();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string relative = fs::relative(it->path(), root).generic_string();
        const bool chosen = wanted.empty() || std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
                                return relative == w || relative.rfind(w + (w.back() == '/' ? "" : "/"), 0) == 0;
                            });
        if (!chosen) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        out[relative] = FileContent(bytes.str());
    }
    return out;
}

json DumpRecording() {
    json requests = json::array();
    for (const HarnessRequest& r : Rec().requests) {
        json item = {{"kind", r.kind}, {"url", r.url}, {"answered", r.answered}};
        if (r.kind != "get" && r.kind != "get_file") item["body"] = r.body;
        if (r.kind == "get_file") item["target"] = r.target;
        requests.push_back(item);
    }
    return requests;
}

std::function<void()>& StartHook() {
    static std::function<void()> hook;
    return hook;
}

// The run's data file holds the recording objects.
bool g_runHasRecorder = false;

// The program's own start (with the recorders' routines when the data file
// has them), then the test's stand-ins.
void HarnessInitLLVM(SLLVMVars* vars) {
    Tovarin_InitLLVM(vars);
    if (g_runHasRecorder) {
        vars->pKTLFuncs = TableWithRecorders().data();
        vars->nZVCode = int32_t(TableWithRecorders().size());
    }
    if (StartHook()) StartHook()();
}

}  // namespace

std::string Harness_PackedVariant(const std::string& descriptionJson, const std::string& assets,
                                  const std::string& folder) {
    return PackedVariant(descriptionJson, assets, folder);
}

const std::vector<HarnessRequest>& Harness_Requests() { return Rec().requests; }
const std::vector<std::string>& Harness_Links() { return Rec().links; }
const std::vector<std::string>& Harness_Messages() { return Rec().messages; }

void Harness_Answer(int32_t id, const HarnessReply& reply) {
    const bool known = std::any_of(Rec().requests.begin(), Rec().requests.end(),
                                   [&](const HarnessRequest& r) { return r.id == id && !r.answered; });
    if (!known) throw HarnessError("no unanswered request " + std::to_string(id));
    Rec().due.emplace_back(id, reply);
}

void Harness_SetStartHook(std::function<void()> hook) { StartHook() = std::move(hook); }

void Harness_SetRecorderDraw(std::function<void(CInstance* self)> draw) { RecorderDrawHook() = std::move(draw); }

HarnessFrame Harness_Frame() { return ReadFrame(); }

std::string Harness_Act(const std::string& actionsJson) {
    if (!g_running) throw HarnessError("Harness_Act runs only while a run is on");
    json actions;
    try {
        actions = json::parse(actionsJson);
    } catch (const json::exception& e) {
        throw HarnessError(std::string("the actions are not valid JSON: ") + e.what());
    }
    // Checked on a copy: a refused list leaves the input state as it was.
    InputCheck input = g_running->input;
    CheckActions(actions, input);
    g_running->input = input;
    const size_t first = g_running->results.size();
    RunActions(actions, *g_running);
    json results = json::array();
    for (size_t i = first; i < g_running->results.size(); ++i) results.push_back(g_running->results[i]);
    return results.dump();
}

namespace {

// The game ends the process with its own exit status (an uncaught script
// error gives the crash handler's 0): inside a run that would end the test
// program as if it had passed, so it fails it instead. A death test's child
// (another process) ends as the test expects.
bool g_insideRun = false;
pid_t g_runProcess = -1;

void FailAnExitInsideARun() {
    if (!g_insideRun || getpid() != g_runProcess) return;
    std::fputs("harness: the game ended the process inside a run (an uncaught script error?)\n", stderr);
    std::fflush(stderr);
    _exit(1);
}

// Registered as the program starts, before any thread of the runtime.
const bool g_exitCheckRegistered = std::atexit(FailAnExitInsideARun) == 0;

struct InsideRun {
    InsideRun() {
        (void)g_exitCheckRegistered;
        g_insideRun = true;
        g_runProcess = getpid();
    }
    ~InsideRun() { g_insideRun = false; }
    InsideRun(const InsideRun&) = delete;
    InsideRun& operator=(const InsideRun&) = delete;
};

}  // namespace

namespace {

// The software driver's rasteriser threads for a headless run, unless the
// environment names a count (ctest's runs draw in the test's own thread).
// Its default, one per core, wakes every one of them at each flush: on 15
// cores a repaint of the week view cost the main thread 29 ms against 19 ms
// with four, and fewer than four drew no cheaper and took longer on the
// clock (bench/app_days/README.md).
constexpr const char* kHeadlessRasterThreads = "4";
void CapRasterThreads() {
    if (!test_env::Get("LP_NUM_THREADS")) test_env::Set("LP_NUM_THREADS", kHeadlessRasterThreads);
}

// The fixture's "window": [width, height], the size the run's (headless)
// window opens at; none keeps the size the runs before left.
std::optional<std::pair<int, int>> WindowOf(const json& f) {
    if (!f.contains("window")) return std::nullopt;
    constexpr int kLeast = 200, kMost = 8192;
    const json& v = f["window"];
    const auto side = [&](int i) { return v[i].is_number_integer() && v[i] >= kLeast && v[i] <= kMost; };
    if (!v.is_array() || v.size() != 2 || !side(0) || !side(1))
        throw HarnessError("\"window\" must be [width, height], whole pixels from 200 to 8192");
    return std::pair{v[0].get<int>(), v[1].get<int>()};
}

// While alive, a run opens its window at the given size, as a launcher's
// initial-window variables ask: the drawable of a headless run takes the
// window's size when no display size is known yet. The sizes known before
// come back at the end, for the runs that follow.
class WindowScope {
public:
    explicit WindowScope(const std::optional<std::pair<int, int>>& size) {
        if (!size) return;
        m_active = true;
        m_display = {g_DisplayWidth, g_DisplayHeight};
        setenv("KESTOVA_INITIAL_WINDOW_WIDTH", std::to_string(size->first).c_str(), 1);
        setenv("KESTOVA_INITIAL_WINDOW_HEIGHT", std::to_string(size->second).c_str(), 1);
        LaunchVariables_Take();
        g_DisplayWidth = g_DisplayHeight = 0;
    }
    ~WindowScope() {
        if (!m_active) return;
        g_DisplayWidth = m_display.first;
        g_DisplayHeight = m_display.second;
    }
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

private:
    bool m_active = false;
    std::pair<int, int> m_display;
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
    const int64_t steps = f.contains("steps") ? CheckSteps(f["steps"], "steps") : 0;
    // The most frames `during` may run (a bench that watches thousands of
    // frames asks for more than the usual bound).
    const int64_t duringFrames = f.contains("during_frames") ? CheckSteps(f["during_frames"], "during_frames") : 1000;
    if (f.contains("clock") && !(f["clock"].is_number_integer() && f["clock"] >= 0))
        throw HarnessError("\"clock\" must be microseconds since 1970, 0 or more");
    const int64_t startClock = f.value("clock", kDefaultClock);
    InputCheck input(startClock);
    const int64_t actionSteps = f.contains("actions") ? CheckActions(f["actions"], input) : 0;
    if (f.contains("recorder") && !f["recorder"].is_boolean()) throw HarnessError("\"recorder\" must be true or false");
    if (f.contains("login") && !f["login"].is_boolean()) throw HarnessError("\"login\" must be true or false");
    const bool recorder = f.value("recorder", false);
    if (f.contains("dump") && f["dump"].is_object() && f["dump"].contains("frame")) CheckFrameDump(f["dump"]["frame"]);
    if (f.contains("debug") && !f["debug"].is_boolean()) throw HarnessError("\"debug\" must be true or false");
    if (f.contains("m_height")) {
        const json& h = f["m_height"];
        const auto fits = [](const json& v) { return v.is_number_integer() && v >= 1 && v <= 1000; };
        if (!(fits(h) ||
              (h.is_array() && std::all_of(h.begin(), h.end(), [&](const json& v) { return v.is_null() || fits(v); }))))
            throw HarnessError("\"m_height\" must be 1 to 1000 or a list of them");
    }
    const bool live = f.value("http", std::string("recorded")) == "live";
    if (f.contains("http") && f["http"] != "live" && f["http"] != "recorded")
        throw HarnessError("\"http\" must be \"recorded\" or \"live\"");
    std::vector<StandingReply> standing;
    if (f.contains("replies")) {
        if (!f["replies"].is_array()) throw HarnessError("\"replies\" must be a list");
        for (const json& r : f["replies"]) standing.push_back({r.value("url", std::string()), ReplyOf(r, "a reply")});
    }
    if (f.contains("save_area") && !f["save_area"].is_object())
        throw HarnessError("\"save_area\" must be {path: text}");
    if (f.contains("clipboard") && !f["clipboard"].is_string()) throw HarnessError("\"clipboard\" must be a text");
    const std::optional<std::pair<int, int>> window = WindowOf(f);
    if (f.contains("panels") &&
        !(f["panels"].is_array() && std::all_of(f["panels"].begin(), f["panels"].end(),
                                                [](const json& a) { return a.is_null() || a.is_string(); })))
        throw HarnessError("\"panels\" must be a list of paths or nulls");
    std::string game = TheVariants().Get(f);
    if (!std::filesystem::exists(game)) throw HarnessError("no packed file at " + game);

    std::optional<SaveArea> ownSaveArea;
    if (SaveArea::Active() == 0) ownSaveArea.emplace();
    Rec() = Recording{};
    Rec().saveRoot = Platform_SaveAreaPath();
    Rec().standing = std::move(standing);
    if (f.contains("clipboard")) Rec().clipboard = f["clipboard"].get<std::string>();
    if (f.contains("save_area")) {
        for (const auto& [path, content] : f["save_area"].items()) {
            if (!content.is_string()) throw HarnessError("\"save_area\" must be {path: text}");
            const std::filesystem::path full = std::filesystem::path(Rec().saveRoot) / path;
            const std::filesystem::path relative(path);
            if (path.empty() || relative.is_absolute() ||
                std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; }))
                throw HarnessError("\"save_area\" paths lie inside the save area: " + path);
            std::filesystem::create_directories(full.parent_path());
            std::ofstream(full, std::ios::binary) << content.get<std::string>();
        }
    }
    const bool answersPanels = f.contains("panels");
    if (answersPanels) {
        for (const json& a : f["panels"])
            Rec().panelAnswers.push_back(a.is_null() ? std::nullopt : std::optional<std::string>(a.get<std::string>()));
        FileDialogs_SetPanels(&kAnsweredPanels);
    }
    ZoneScope zone(f.value("tz", std::string("UTC0")));
    HarnessClock clock(startClock);
    TimingClock* previousClock = Timing_SetClock(&clock);
    if (!live) HttpClient_SetInterceptor(Intercept);
    Platform_SetMessageRecorder(RecordMessage);
    Platform_SetUrlLauncher(RecordLink);
    Platform_SetClipboard(&kClipboard);
    g_fInhibitDefaultOutput = true;
    StoreHeadlessRunArguments("tovarin", game);
    // Each run starts with the pointer at the window's corner and the vertical
    // blanks counted from its own start, whatever the run before left.
    g_MouseX = g_MouseY = 0;
    DisplayLink_Reset();
    g_runHasRecorder = recorder;
    json dump = json::object();
    std::string failure;
    {
        // The run ends by itself one frame after the fixture's last; a run
        // with `during` may take up to duringFrames more and is ended after it.
        const int64_t lastFrame = 2 + steps + actionSteps + (during ? duringFrames : 0);
        const WindowScope windowed(window);
        // The runs of a process share one headless context (put back as new
        // at each start): a new one costs each run tens of milliseconds
        // under the sanitizers.
        OpenGLView_KeepHeadlessContext(true);
        CapRasterThreads();
        RunnerDriver driver(HarnessInitLLVM, lastFrame + 1);
        driver.ApplicationDidFinishLaunching();
        auto frames = [&](int64_t n) {
            if (driver.Frames() + n > lastFrame) throw HarnessError("more frames than a run may take");
            const int64_t until = driver.Frames() + n;
            for (int guard = 0; guard < 100000 && driver.Frames() < until; ++guard) {
                Deliver();
                if (driver.TimerFunc()) break;
            }
        };
        const InsideRun inside;
        try {
            frames(2);
            if (driver.State() != RunnerDriver::kRunning) throw HarnessError("tovarin did not start");
            if (f.contains("globals")) SetGlobals(f["globals"]);
            json results = json::array();
            RunningActions running{frames, clock, input, results};
            const RunningScope scope(&running);
            RunActions(f.value("actions", json::array()), running);
            frames(steps);
            if (during) during(frames);
            const json spec = f.value("dump", json::object());
            if (spec.contains("globals")) {
                json globals = json::object();
                for (const json& n : spec["globals"]) {
                    if (!n.is_string()) throw HarnessError("dumped globals are names");
                    globals[n.get<std::string>()] = ToJson(Call("variable_global_get", {Text(n.get<std::string>())}));
                }
                dump["globals"] = globals;
            }
            if (spec.contains("instances")) {
                json counts = json::object();
                for (const json& n : spec["instances"]) {
                    const int object = n.is_string() ? Object_Find(n.get<std::string>().c_str()) : -1;
                    if (object < 0) throw HarnessError("dumped instances name objects: " + n.dump());
                    counts[n.get<std::string>()] = Call("instance_number", {ZVRValue{double(object)}}).val;
                }
                dump["instances"] = counts;
            }
            if (spec.contains("fields")) dump["fields"] = DumpFields(spec["fields"]);
            if (spec.contains("ds_lists")) dump["ds_lists"] = DumpStructures(spec["ds_lists"], false);
            if (spec.contains("ds_maps")) dump["ds_maps"] = DumpStructures(spec["ds_maps"], true);
            if (spec.contains("files")) dump["files"] = DumpFiles(spec["files"]);
            if (!results.empty()) dump["results"] = results;
            if (spec.contains("frame")) dump["frame"] = DumpFrame(spec["frame"]);
            if (recorder) {
                for (const auto& [key, global] : {std::pair{"recorded", kRecordedGlobal}, {"inputs", kInputsGlobal}}) {
                    const json list = ToJson(Call("variable_global_get", {Text(global)}));
                    dump[key] = list.is_array() ? list : json::array();
                }
            }
            dump["requests"] = DumpRecording();
            dump["links"] = Rec().links;
            dump["messages"] = Rec().messages;
            dump["clipboard"] = Rec().clipboard ? json(*Rec().clipboard) : json();
            if (answersPanels) dump["panels"] = Rec().panelsShown;
        } catch (const HarnessError& e) {
            failure = e.what();
        } catch (const json::exception& e) {
            // A value of the wrong type where the fixture reads one.
            failure = std::string("the fixture has a value of the wrong type: ") + e.what();
        }
        if (during || !failure.empty()) driver.ApplicationShouldTerminate();
        for (int guard = 0; guard < 100000; ++guard)
            if (driver.TimerFunc()) break;
    }
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers a program of harness runs checks for leaks right
    // after its first run's game end (later checks, including the one after
    // the tests, then do nothing).
    __lsan_do_leak_check();
#endif
    // No request of this run outlives it.
    HttpClient_Shutdown();
    HttpClient_SetInterceptor(nullptr);
    Platform_SetMessageRecorder(nullptr);
    Platform_SetUrlLauncher(nullptr);
    Platform_SetClipboard(nullptr);
    if (answersPanels) FileDialogs_SetPanels(nullptr);
    CommandLine_Reset();
    Platform_ResetPrePends();
    Binding_SetCompiledApplication(nullptr);
    Timing_SetClock(previousClock);
    g_fInhibitDefaultOutput = false;
    g_runHasRecorder = false;
    if (!failure.empty()) throw HarnessError(failure);
    // Texts from the program need not be UTF-8: such bytes show as U+FFFD.
    return dump.dump(1, ' ', false, json::error_handler_t::replace);
}

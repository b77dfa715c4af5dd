// The platform-service built-ins that need nothing above the platform: URLs,
// the timer, digests and Base64 of texts and files, the pause event, cloud
// saves (no service here), the stubs of other platforms and the text builder.
#include "runtime/platform/services/ZuvoFunctions.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Digest.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/LoadSave.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/media/VideoPlayback.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/services/ZuvoStubNames.h"
#include "runtime/platform/window/Window.h"

// The pause state scripts see through F_Zuvo_IsPaused. UpdateZuvoFunctions derives it from
// g_OSPauseEventRaised.
bool g_OSPauseEvent = false;

namespace {

// Looks only at local interfaces: one that is up, is not loopback and has an IPv4 or IPv6 address
// is enough. Nothing is sent, so true does not promise that a remote host answers. A failed query
// counts as unreachable.
bool SystemNetworkReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* a = list; a && !reachable; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
        const int family = a->ifa_addr->sa_family;
        // The loop condition tests this, so the first usable address ends the walk.
        reachable = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return reachable;
}

NetworkReachableFn g_networkReachable = SystemNetworkReachable;
using LoadSave::_GetBundleFileName;
using LoadSave::_GetSaveFileName;
using LoadSave::BundleFileExists;
using LoadSave::SaveFileExists;

// The longest file URL handed to the opener; a longer one is refused whole.
constexpr size_t kMaxFileUrl = 1024;

using resultset::SetNumber;

// The old value is released before the new one is made, so `text` must not point into `result`.
void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    ZVCreateString(&result, text);
}

// The argument as text, or raises "Illegal argument type".
const char* TextArgument(int argc, RValue* args, int count) {
    // Null tells the caller an error has been raised; a string without text comes back as "", so
    // the two cannot be confused.
    if (argc != count) {
        ZVError("Illegal argument count");
        return nullptr;
    }
    if (KIND_OF(&args[0]) != KIND_STRING) {
        ZVError("Illegal argument type");
        return nullptr;
    }
    const char* text = RValueStringText(&args[0]);
    return text ? text : "";
}

// The URL's scheme as the browser reads it: leading white space and control
// characters are skipped and any inside the scheme dropped, letters lowered.
// Empty when there is no ':'.
std::string SchemeOf(const char* url) {
    const char* colon = std::strchr(url, ':');
    if (!colon) return {};
    std::string scheme;
    for (const char* p = url; p < colon; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // A scheme written as " Java", a tab, then "Script:" comes out as "javascript", so the
        // comparisons in OpenUrlArgument need only the plain form.
        if (c <= 0x20 || c == 0x7F) continue;
        scheme += char(std::tolower(c));
    }
    return scheme;
}

bool HasControlCharacter(const char* text) {
    for (const char* p = text; *p; ++p) {
        // Without the cast, UTF-8 bytes could be negative and pass for control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// The full path of a name in the save area, else in the bundle; empty when
// it is in neither.
std::string ResolveSaveThenBundle(const char* name) {
    // The save area is asked first, so a saved file hides a bundled one of the same name.
    if (SaveFileExists(name)) return _GetSaveFileName(std::string(name));
    if (BundleFileExists(name)) return _GetBundleFileName(std::string(name));
    return {};
}

// Shared by the three URL built-ins. A text without a scheme is looked up as a file name and
// opened as a file URL; one with a scheme goes to OpenURL after the checks below. Problems found
// here are raised as script errors, while a failure inside OpenURL only reaches the console.
void OpenUrlArgument(int argc, RValue* args) {
    // The extended forms pass only their first argument on.
    const char* text = TextArgument(argc < 1 ? argc : 1, args, 1);
    if (!text) return;
    const char* colon = std::strchr(text, ':');
    // A single character before the colon is taken as a drive letter, so "C:/a.txt" is looked up
    // as a file rather than as scheme "c".
    if (!colon || colon - text == 1) {
        const std::string path = ResolveSaveThenBundle(text);
        if (path.empty()) {
            ZVError(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
                "file.");
            return;
        }
        const std::string url = "file://" + path;
        if (url.size() > kMaxFileUrl) {
            // Cutting the path would open some other file.
            ZVError("url_open: the path of the file is too long to open");
            return;
        }
        OpenURL(url.c_str());
        return;
    }
    const std::string scheme = SchemeOf(text);
    // File URLs written by the script are refused here; local files open only through the name
    // lookup above.
    if (scheme == "file" || scheme == "javascript" || HasControlCharacter(text)) {
        ZVError("Requested URI protocol is not supported.");
        return;
    }
    OpenURL(text);
}

std::string Hex(const uint8_t* bytes, size_t count) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// One running digest, MD5 or SHA-1, behind a common interface. The constructor picks the algorithm
// and prepares only that context, so `isMd5` must not change afterwards. Add may be called
// repeatedly; Finish closes the digest and is called once, last.
struct Digests {
    MD5_CTX md5;
    SHA1Context sha1;
    bool isMd5;
    explicit Digests(bool md5) : isMd5(md5) {
        if (isMd5)
            MD5Init(&this->md5);
        else
            SHA1Reset(&sha1);
    }
    void Add(const void* data, size_t count) {
        // Empty pieces are dropped here, such as the last read of a file whose size is a multiple
        // of the chunk.
        if (count == 0) return;
        if (isMd5)
            MD5Update(&md5, data, unsigned(count));
        else
            SHA1Input(&sha1, data, unsigned(count));
    }
    std::string Finish() {
        if (isMd5) {
            MD5Final(&md5);
            return Hex(md5.digest, 16);
        }
        SHA1Result(&sha1);
        std::string out;
        char eight[9];
        // SHA-1 leaves its result as five 32-bit words. Printing them as numbers puts the high
        // byte first on any machine, and the zero padding keeps each at eight digits, 40 in all.
        for (uint32_t word : sha1.Intermediate_Hash) {
            std::snprintf(eight, sizeof eight, "%08x", word);
            out += eight;
        }
        return out;
    }
};

const char* StringArgument(RValue* args) {
    const char* text = ZVGetString(args, 0);
    return text ? text : "";
}

// Hashes either the text's own bytes or, with `unicode`, its 16-bit units as Zuvo_UnicodeUnits
// lays them out. The same text therefore has two different digests, even when it is plain ASCII.
void DigestString(RValue& result, RValue* args, bool md5, bool unicode) {
    const char* text = StringArgument(args);
    Digests d(md5);
    if (unicode) {
        // The conversion writes at most two bytes for each byte of text, so this has room to
        // spare. The extra four keep the buffer from being empty for an empty text.
        std::vector<unsigned char> units(std::strlen(text) * 4 + 4);
        d.Add(units.data(), Zuvo_UnicodeUnits(text, units.data()));
    } else {
        d.Add(text, std::strlen(text));
    }
    SetText(result, d.Finish().c_str());
}

// Digests a file of the save area or, failing that, of the bundle. A file that is not found gives
// an empty text and raises no error.
void DigestFile(RValue& result, RValue* args, bool md5) {
    const char* name = StringArgument(args);
    std::string path;
    if (SaveFileExists(name))
        path = _GetSaveFileName(std::string(name));
    else if (BundleFileExists(name))
        path = _GetBundleFileName(std::string(name));
    if (path.empty()) {
        SetText(result, "");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Unreadable: no digest rather than the digest of nothing.
        SetText(result, "");
        return;
    }
    Digests d(md5);
    char chunk[2048];
    // The last, short read marks the stream as failed, but gcount still tells how much arrived. A
    // file of 5000 bytes is added as 2048, 2048 and 904.
    while (in) {
        in.read(chunk, sizeof chunk);
        d.Add(chunk, size_t(in.gcount()));
    }
    SetText(result, d.Finish().c_str());
}

const std::vector<std::pair<const char*, ZuvoNameList>>& Groups() {
    using namespace zuvo_stub_names;
// Turns a group's name into its key text and its k_ array with the element count, so key and array
// cannot drift apart. The argument is only quoted or pasted, which is why the keyword `switch`
// works as a name.
#define ZUVO_GROUP(g)                                   \
    {                                                   \
#g, { k_##g, sizeof(k_##g) / sizeof(k_##g[0]) } \
    }
    // Built at the first call, so it is ready for whichever registration asks first.
    static const std::vector<std::pair<const char*, ZuvoNameList>> groups = {
        ZUVO_GROUP(notifications),
        ZUVO_GROUP(achievements),
        ZUVO_GROUP(clickables),
        ZUVO_GROUP(analytics),
        ZUVO_GROUP(winphone),
        ZUVO_GROUP(consoles),
        ZUVO_GROUP(ps_late),
        ZUVO_GROUP(switch),
        ZUVO_GROUP(win8),
        ZUVO_GROUP(uwp_tiles),
    };
#undef ZUVO_GROUP
    return groups;
}

}  // namespace

// ---- Stubs

void F_StubFuncReal(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }

void F_StubFuncString(RValue& result, CInstance*, CInstance*, int, RValue*) { SetText(result, ""); }

// Answers -1, where the other numeric stubs answer 0.
void F_Platform_Function_Not_Supported(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, -1); }

void F_Zuvo_Win8_NULL(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, 0);
    dbg_csol.Output("Windows8 functionality not supported\n");
}

void F_Zuvo_WinUWP_NULL(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, 0);
    dbg_csol.Output("Windows UWP functionality not supported\n");
}

// ---- URLs, time, operating system

void F_Zuvo_OpenURL(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set before the argument is looked at, so the result is a number even when an error is
    // raised. The two extended forms do the same.
    SetNumber(result, 0);
    OpenUrlArgument(argc, args);
}

void F_Zuvo_OpenURL_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    OpenUrlArgument(argc, args);
}

void F_Zuvo_OpenURL_full(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    OpenUrlArgument(argc, args);
}

void F_Zuvo_GetDomain(RValue& result, CInstance*, CInstance*, int, RValue*) { SetText(result, "localhost"); }

void F_Zuvo_LeaveRating(RValue&, CInstance*, CInstance*, int, RValue* args) {
    LeaveRating(ZVGetString(args, 0), ZVGetString(args, 1), ZVGetString(args, 2), ZVGetString(args, 3));
}

void F_Zuvo_GetTimer(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, double(Timing_Time())); }

void F_Zuvo_RequestPermission(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }

void F_Zuvo_CodeIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 1); }

void F_Zuvo_IsPaused(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_OSPauseEvent ? 1 : 0);
}

void F_Zuvo_PowerSaveEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    (void)ZVGetBool(args, 0);  // no power-save switch on this platform
}

void F_Zuvo_IsKeypadOpen(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_Zuvo_GetTiltX(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_Zuvo_GetTiltY(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_Zuvo_GetTiltZ(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }

// Cloud saves: there is no cloud service on this platform, so nothing is
// sent and no completion follows; the id is the one a request would take.
void F_Zuvo_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // This 0 stays the result on every failure below; only a file that could be opened replaces
    // it.
    SetNumber(result, 0);
    if (argc != 2) return ZVError("Illegal argument count");
    // Both arguments must be strings, though only the first is used.
    if (KIND_OF(&args[0]) != KIND_STRING || KIND_OF(&args[1]) != KIND_STRING) return ZVError("Illegal argument type");
    const char* name = RValueStringText(&args[0]);
    const std::string path = ResolveSaveThenBundle(name ? name : "");
    std::ifstream in(path, std::ios::binary);
    // The file is opened just to find out whether it can be read; its content is not.
    if (path.empty() || !in) {
        dbg_csol.Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    // Reads the request counter without advancing it, so repeated calls may return the same id.
    SetNumber(result, g_HTTP_ID.load());
}

void F_Zuvo_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (argc != 2) return ZVError("Illegal argument count");
    if (KIND_OF(&args[0]) != KIND_STRING || KIND_OF(&args[1]) != KIND_STRING) return ZVError("Illegal argument type");
    // The strings themselves are not used beyond the check of their kind.
    SetNumber(result, g_HTTP_ID.load());
}

void F_Zuvo_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_HTTP_ID.load());
}

// ---- Base64 and digests

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = StringArgument(args);
    const size_t n = std::strlen(text);
    // Four characters for each started group of three bytes, plus the terminator: a text of 4
    // bytes needs 4 * 2 + 1 = 9.
    std::vector<char> out(4 * ((n + 2) / 3) + 1);
    if (!base64_encode(text, int(n), out.data(), int(out.size()))) return SetText(result, "");
    SetText(result, out.data());
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = StringArgument(args);
    const size_t n = std::strlen(text);
    // Four characters decode to at most three bytes: 8 characters give up to 6, and the buffer
    // gets 10. It starts out zeroed, so whatever is decoded is followed by a terminator.
    std::vector<uint8_t> out((3 * n) / 4 + 4, 0);
    base64_decode(text, int(out.size()), out.data(), true);
    out.back() = 0;
    // The result is made from a C string, so a zero byte in the decoded data ends the text there.
    SetText(result, reinterpret_cast<const char*>(out.data()));
}

// The two flags passed by this and the other text digests are, in order, MD5 rather than SHA-1,
// and 16-bit units rather than UTF-8 bytes.
void F_MD5StringUTF8(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DigestString(result, args, true, false);
}
void F_MD5StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DigestString(result, args, true, true);
}
void F_MD5File(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestFile(result, args, true); }
void F_SHA1StringUTF8(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DigestString(result, args, false, false);
}
void F_SHA1StringUnicode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DigestString(result, args, false, true);
}
void F_SHA1File(RValue& result, CInstance*, CInstance*, int, RValue* args) { DigestFile(result, args, false); }

// Decodes UTF-8 and writes each character as 16-bit units, low byte first. Returns the number of
// bytes written and adds no terminator; `out` must hold twice the text's length. "A" becomes 41
// 00, and the two bytes C3 A9 become E9 00.
size_t Zuvo_UnicodeUnits(const char* text, unsigned char* out) {
    size_t n = 0;
    auto put = [&](uint32_t unit) {
        out[n++] = uint8_t(unit & 0xFF);
        out[n++] = uint8_t((unit >> 8) & 0xFF);
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int extra = 0;
        // The lead byte tells how many bytes follow, and the mask strips its length bits. The
        // tests must run from the highest down, since each also holds for the larger lead bytes. A
        // continuation byte found on its own is taken as a character of that value.
        if (c >= 0xF0) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            extra = 1;
        }
        ++p;
        // A sequence cut short by the end of the text keeps what it has.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
        put(c & 0xFFFF);
        // A value from 0x10000 up takes a second unit holding its upper bits: 0x1F600 is written
        // as 00 F6 01 00.
        if (c >= 0x10000) put(c >> 16);
    }
    return n;
}

// ---- Pause event

void UpdateZuvoFunctions() {
    // Moves a raised event into the state scripts read. A pause is seen from this call until the
    // next one, which clears it unless the event was raised again in between.
    if (g_OSPauseEventRaised) {
        dbg_csol.Output("Pause event has been registered for this frame\n");
        g_OSPauseEvent = true;
        g_OSPauseEventRaised = false;
    } else if (g_OSPauseEvent) {
        dbg_csol.Output("Pause event has been unregistered\n");
        g_OSPauseEvent = false;
    }
}

void QuitZuvoFunctions() {}

// ---- Small platform operations

void ZVUDID(char** out) {
    // The caller owns the text and releases it with free.
    if (out) *out = GetUDID();
}

int GetOrientation() { return 0; }

void RestrictOrientation(bool, bool, bool, bool) {}

void LeaveRating(const char*, const char*, const char*, const char*) {}

int zv_strnicmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }

// ---- Stub name lists

ZuvoNameList Zuvo_StubNames(const char* group) {
    // Names are compared exactly. An unknown group gives an empty list, so Zuvo_AddStubs then
    // registers nothing.
    for (const auto& [name, list] : Groups())
        if (std::strcmp(name, group) == 0) return list;
    return {nullptr, 0};
}

void Zuvo_AddStubs(const char* group, void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*)) {
    const ZuvoNameList list = Zuvo_StubNames(group);
    // One routine stands behind all names of the group, so it cannot tell which of them was
    // called.
    for (size_t i = 0; i < list.count; ++i) Function_Add(list.names[i], routine, -1, true);
}

// ---- Text builder

ZVStrBuilderZV::~ZVStrBuilderZV() { std::free(m_block); }

// Moves the text to a larger zeroed block. `size` must not be below the current capacity, because
// the whole old block is copied. The length is left alone, and running out of memory ends the
// process.
void ZVStrBuilderZV::Grow(size_t size) {
    char* block = static_cast<char*>(std::calloc(size, 1));
    if (!block) std::abort();
    if (m_block) std::memcpy(block, m_block, m_capacity);
    std::free(m_block);
    m_block = block;
    m_capacity = size;
}

void ZVStrBuilderZV::AddFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AddVarArgs(format, args);
    va_end(args);
}

// Appends formatted text, enlarging the block until the result fits. The first step makes a guess
// from the format's length; the loop then corrects it from what vsnprintf reports.
void ZVStrBuilderZV::AddVarArgs(const char* format, va_list args) {
    const size_t L = std::strlen(format);
    const size_t g = L > 16 ? L : 16;
    // An empty builder has no block, and testing that first keeps the unsigned subtraction from
    // wrapping. For "%d" the guess is g = 16, so the first block gets 16 * 3 / 2 = 24 bytes.
    if (m_capacity == 0 || m_capacity - m_length - 1 < g) {
        size_t s = (m_capacity ? m_capacity : g) * 3 / 2;
        if (s < m_length + g) s = (m_length + g) * 3 / 2;
        Grow(s);
    }
    for (;;) {
        const size_t room = m_capacity - m_length - 1;
        // Each attempt formats from a fresh copy: a list once walked is spent.
        va_list attempt;
        va_copy(attempt, args);
        const int n = std::vsnprintf(m_block + m_length, room, format, attempt);
        va_end(attempt);
        // vsnprintf answers the full length even when it had to cut, so a length below `room`
        // proves that everything was written. Only then does m_length move; a cut attempt is
        // overwritten by the next.
        if (n >= 0 && size_t(n) < room) {
            m_length += size_t(n);
            m_block[m_length] = 0;
            return;
        }
        const size_t g2 = (L > 32 ? L : 32) * 3 / 2;
        size_t s = (m_capacity ? m_capacity : g2) * 3 / 2;
        // A 200-character text for an empty block of 24 bytes asks for 201 and the block grows to
        // that. The room is then 200, which the test above does not accept, so the next round
        // grows it to 301 and succeeds. A negative answer gives no length, and only the usual
        // growth applies.
        const size_t need = n >= 0 ? m_length + size_t(n) + 1 : 0;
        if (s < g2 + m_capacity + m_length) s = (g2 + m_capacity + m_length) * 3 / 2;
        if (s < need) s = need;
        if (n < 0 && m_capacity > (size_t(1) << 30)) {
            m_block[m_length] = 0;  // the format itself is broken: keep what is there
            return;
        }
        Grow(s);
    }
}

// ---- Network, orientation, language, screen, focus

void Zuvo_SetNetworkReachable(NetworkReachableFn fn) { g_networkReachable = fn ? fn : SystemNetworkReachable; }

bool Zuvo_NetworkReachable() { return g_networkReachable(); }

void F_Zuvo_IsNetworkConnected(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FREE_RValue(&result);
    // The result is made a complete false before the argument is read, so the early return below
    // leaves a valid value.
    result.kind = KIND_BOOL;
    result.flags = 0;
    result.val = 0;
    // The argument is optional, and its value is only checked for the range 0 to 3; it does not
    // change how the network is asked.
    if (argc >= 1) {
        const int attempt = ZVGetInt32(args, 0);
        if (attempt < 0 || attempt > 3) {
            dbg_csol.Output("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n",
                            attempt);
            return;
        }
    }
    // Every way of asking answers 2 when reachable and 0 when not.
    const int state = Zuvo_NetworkReachable() ? 2 : 0;
    result.val = state == 2 ? 1 : 0;
}

void F_Zuvo_LockOrientation(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    // A positive argument allows only the orientation held now; zero or less allows all four
    // again. GetOrientation answers 0 here, so a lock allows the first alone.
    if (ZVGetReal(args, 0) > 0) {
        const int current = GetOrientation();
        RestrictOrientation(current == 0, current == 1, current == 2, current == 3);
    } else {
        RestrictOrientation(true, true, true, true);
    }
}

void F_Zuvo_SetOrientationLock(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    const bool landscape = ZVGetBool(args, 0), portrait = ZVGetBool(args, 1);
    // Each choice covers two of the four orientations: landscape the first and third, portrait the
    // second and fourth.
    RestrictOrientation(landscape, portrait, landscape, portrait);
}

void F_Zuvo_GetLanguage(RValue& result, CInstance*, CInstance*, int, RValue*) { SetText(result, GetLanguageString()); }
void F_Zuvo_GetRegion(RValue& result, CInstance*, CInstance*, int, RValue*) { SetText(result, GetRegionString()); }
void F_Zuvo_GetDPIX(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, double(GetDPIX())); }
void F_Zuvo_GetDPIY(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, double(GetDPIY())); }
void F_Zuvo_WindowHasFocus(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, F_WindowHasFocus() ? 1 : 0);
}

// ---- Video

void F_Zuvo_VideoOpen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    const char* name = StringArgument(args);
    std::string path;
    // The bundle is asked before the save area, the reverse of ResolveSaveThenBundle, so a bundled
    // video wins over a saved one of the same name.
    if (BundleFileExists(name))
        path = _GetBundleFileName(std::string(name));
    else if (SaveFileExists(name))
        path = _GetSaveFileName(std::string(name));
    if (!path.empty()) return ZVVideoOpen(path.c_str());
    rel_csol.Output("Unable to find file in bundle or save area, passing to video open as-is (%s)\n", name);
    // Only a URL goes on unchanged: a bare path would reach files outside
    // both areas.
    const std::string scheme = SchemeOf(name);
    if (scheme == "http" || scheme == "https") ZVVideoOpen(name);
}

// The video controls below keep no state of their own: they set the result to 0 and pass the
// request on, so a script learns the effect only through the queries after them.
void F_Zuvo_VideoClose(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, 0);
    ZVVideoClose();
}
void F_Zuvo_VideoSetVolume(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    ZVVideoSetVolume(ZVGetReal(args, 0));
}
void F_Zuvo_VideoPause(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, 0);
    ZVVideoPause();
}
void F_Zuvo_VideoResume(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, 0);
    ZVVideoResume();
}
void F_Zuvo_VideoEnableLoop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    ZVVideoEnableLoop(ZVGetReal(args, 0));
}
void F_Zuvo_VideoSeekTo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    ZVVideoSeekTo(ZVGetReal(args, 0));
}
// From here on the built-ins report on the playback and change nothing.
void F_Zuvo_VideoGetDuration(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVVideoGetDuration());
}
void F_Zuvo_VideoGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVVideoGetPosition());
}
void F_Zuvo_VideoGetStatus(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVVideoGetStatus());
}
void F_Zuvo_VideoGetFormat(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVVideoGetFormat());
}
void F_Zuvo_VideoIsLooping(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Scripts get the flag as the number 1 or 0, not as a boolean value.
    SetNumber(result, ZVVideoIsLooping() ? 1 : 0);
}
void F_Zuvo_VideoGetVolume(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVVideoGetVolume());
}

/*
 * Answers questions about the machine by asking the kernel, the environment, SDL and GL, and hands
 * the results back as plain strings, numbers or script values. The interface list, the URL opener
 * and the clipboard are each reached through a replaceable pointer, so the public functions run
 * the same code whether the system or a substitute stands behind it. The device identifier is a
 * chain: interface list, address text, SHA-1 digest. Language and region share one cached parse of
 * the locale, while screen queries ask SDL afresh and fall back to fixed values until its video
 * part is up.
 */
#include "runtime/platform/services/PlatformServices.h"

#include <GL/gl.h>
#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Digest.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/WindowView.h"

extern char** environ;

namespace {

constexpr size_t kGLInfoTextLimit = 2047;

constexpr float kDefaultDpi = 96.0f;

// getifaddrs gives an entry per interface and address family. Keeping only the AF_PACKET entries
// lists an interface once, with its hardware address rather than an IP address. A failed call
// gives an empty list.
std::vector<NetInterface> SystemInterfaces() {
    std::vector<NetInterface> list;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return list;
    for (ifaddrs* a = all; a; a = a->ifa_next) {
        // An entry may come without an address, so the pointer is tested before the family is
        // read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        NetInterface n;
        n.name = a->ifa_name ? a->ifa_name : "";
        n.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // Interfaces with hardware addresses of another length stay in the list but count as
        // having none. The loopback device reports six zero bytes, so hasAddress alone does not
        // rule it out; that is why the flag above is kept too.
        if (ll->sll_halen == 6) {
            n.hasAddress = true;
            std::memcpy(n.address, ll->sll_addr, 6);
        }
        list.push_back(n);
    }
    ::freeifaddrs(all);
    return list;
}

NetInterfaceSource g_interfaceSource = SystemInterfaces;

// The cached parse behind GetLanguageString and GetRegionString. Both return pointers into these
// strings, so a pointer is good only until Platform_ResetLanguage. No lock guards them.
std::string g_language;
std::string g_region;
bool g_languageDone = false;

// True means the opener was started, not that it managed to show anything: its exit status is read
// and dropped.
bool SpawnOpener(const char* const* argv) {
    pid_t pid = 0;
    // posix_spawnp runs no code of ours in the child: nothing allocates
    // between the fork and the exec.
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    // A finished child stays a zombie until someone waits for it. The detached thread does that
    // waiting, so the caller is not held up while the opener runs.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

UrlLauncher g_urlLauncher = SpawnOpener;

bool SdlHasText() { return SDL_HasClipboardText() == SDL_TRUE; }
char* SdlGetText() {
    // SDL answers an empty string, not null, for a clipboard without text, so this test is what
    // lets null mean "none".
    if (!SDL_HasClipboardText()) return nullptr;
    char* text = SDL_GetClipboardText();
    if (!text) return nullptr;
    // SDL's text has to go back through SDL_free, while callers release theirs with free; hence
    // the copy.
    char* copy = ::strdup(text);
    SDL_free(text);
    return copy;
}
bool SdlSetText(const char* text) { return SDL_SetClipboardText(text) == 0; }

const ClipboardAccess kSdlClipboard = {SdlHasText, SdlGetText, SdlSetText};
const ClipboardAccess* g_clipboard = &kSdlClipboard;

// The index of the display to measure, or -1 while SDL video is not started or has no display.
// Display 0 stands in when there is no window or its display cannot be told.
int WindowDisplay() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return -1;
    if (SDL_Window* w = DesktopWindow_Handle()) {
        int index = SDL_GetWindowDisplayIndex(w);
        if (index >= 0) return index;
    }
    return SDL_GetNumVideoDisplays() > 0 ? 0 : -1;
}

void Dpi(float* x, float* y) {
    *x = *y = kDefaultDpi;
    int display = WindowDisplay();
    float h = 0, v = 0;
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &h, &v) == 0) {
        // Each axis is judged alone: a report of 0 by 120 gives 96 and 120.
        if (h > 0) *x = h;
        if (v > 0) *y = v;
    }
}

using resultset::SetNumber;

}  // namespace

void Platform_SetNetInterfaceSource(NetInterfaceSource source) {
    g_interfaceSource = source ? source : SystemInterfaces;
}

std::string UDID_MacAddressForInterface(const char* name) {
    for (const NetInterface& n : g_interfaceSource()) {
        if (!n.hasAddress) continue;
        // Only the unnamed search passes over loopback; asking for it by name finds it. The first
        // match wins, so the device identifier depends on the order of the list.
        if (name ? n.name != name : n.loopback) continue;
        // Twelve digits, five colons and the terminator.
        char text[18];
        std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", n.address[0], n.address[1], n.address[2],
                      n.address[3], n.address[4], n.address[5]);
        return text;
    }
    return {};
}

std::string UDID_Sha1(const char* text) {
    SHA1Context ctx;
    SHA1Reset(&ctx);
    // A null text adds no bytes and so has the same digest as an empty one.
    if (text) SHA1Input(&ctx, text, static_cast<unsigned int>(std::strlen(text)));
    SHA1Result(&ctx);
    char hex[41];
    // Each word writes eight digits and a terminator, which the next word overwrites. The last one
    // starts at 32 and ends the text at index 40, filling the array exactly.
    for (int i = 0; i < 5; ++i) std::snprintf(hex + i * 8, 9, "%08x", ctx.Intermediate_Hash[i]);
    return hex;
}

std::string UDID_UDID() {
    std::string address = UDID_MacAddressForInterface(nullptr);
    return UDID_Sha1(address.empty() ? "00:00:00:00:00:00" : address.c_str());
}

char* GetUDID() { return ::strdup(UDID_UDID().c_str()); }

// One 1920 by 1080 screen in a 32-bit mode with no known resolution reads "1,(8, 96, 96, 1920,
// 1080)". Before SDL video is started the text is "0".
char* GetMonitorInfo() {
    std::string text;
    int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
    // SDL reports an error as a negative count.
    if (count < 0) count = 0;
    text = std::to_string(count);
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(i, &bounds);
        float h = 0, v = 0;
        // Unlike Dpi, a bad value on one axis puts both back to 96.
        if (SDL_GetDisplayDPI(i, nullptr, &h, &v) != 0 || h <= 0 || v <= 0) h = v = kDefaultDpi;
        SDL_DisplayMode mode{};
        // Bits per colour sample: 8 on the usual 24- and 32-bit modes.
        int bits = 8;
        // A 16-bit mode gives 16 / 3 = 5. Deeper modes are not divided, since 32 bits include
        // padding or alpha and would give 10.
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) > 0 &&
            SDL_BITSPERPIXEL(mode.format) < 24)
            bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format)) / 3;
        // Five numbers of at most 11 characters, the punctuation and the terminator need 67 bytes,
        // so no entry is cut.
        char part[96];
        std::snprintf(part, sizeof(part), ",(%d, %d, %d, %d, %d)", bits, static_cast<int>(h), static_cast<int>(v),
                      bounds.w, bounds.h);
        text += part;
    }
    return ::strdup(text.c_str());
}

float GetDPIX() {
    float x, y;
    Dpi(&x, &y);
    return x;
}

float GetDPIY() {
    float x, y;
    Dpi(&x, &y);
    return y;
}

const char* GetLanguageString() {
    if (!g_languageDone) {
        // Set before the parse, so the environment is read once; a later change to it shows only
        // after Platform_ResetLanguage.
        g_languageDone = true;
        const char* locale = nullptr;
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            // A variable that is set but empty counts as unset, and the next one is tried.
            if (value && *value) {
                locale = value;
                break;
            }
        }
        std::string text = locale ? locale : "";
        // Drops the encoding and the modifier: "pt_BR.UTF-8" becomes "pt_BR", and "C.UTF-8"
        // becomes "C", which the next test turns into English.
        text = text.substr(0, text.find_first_of(".@"));
        if (text.empty() || text == "C" || text == "POSIX") {
            g_language = "en";
            g_region.clear();
        } else {
            size_t sep = text.find_first_of("_-");
            // Without a separator sep is npos, so the minimum is 2 and the region stays empty:
            // "pt" gives "pt" and "".
            g_language = text.substr(0, std::min<size_t>(2, sep));
            g_region = sep == std::string::npos ? std::string() : text.substr(sep + 1);
        }
    }
    return g_language.c_str();
}

const char* GetRegionString() {
    // The region is filled in only by the language's parse, so that has to run first.
    GetLanguageString();
    return g_region.c_str();
}

void Platform_ResetLanguage() {
    g_languageDone = false;
    g_language.clear();
    g_region.clear();
}

int32_t VersionFromRelease(const char* release) {
    uint32_t parts[3] = {0, 0, 0};
    const char* p = release ? release : "";
    for (int i = 0; i < 3; ++i) {
        if (*p < '0' || *p > '9') break;
        uint32_t value = 0;
        while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
        parts[i] = value;
        // Anything but a dot ends the parse, which drops suffixes: "6.8-rc1" gives 6, 8 and 0.
        if (*p != '.') break;
        ++p;
    }
    // "6.1.0-18-amd64" gives 0x06001000. The masks keep minor and patch in their own 12 bits, so a
    // large value cannot carry into the field above.
    return static_cast<int32_t>((parts[0] << 24) | ((parts[1] << 12) & 0xFFF000u) | (parts[2] & 0xFFFu));
}

int32_t GetVersionM() {
    utsname names{};
    if (::uname(&names) != 0) return 0;
    return VersionFromRelease(names.release);
}

int Os_Get_Info() {
    // Each text is cut to 2047 characters; without a current context GL
    // answers null and the text is empty.
    auto gl = [](GLenum name) {
        const char* text = g_WindowView.glString ? g_WindowView.glString(name) : nullptr;
        return std::string(text ? text : "").substr(0, kGLInfoTextLimit);
    };
    // The entries below hold bare pointers into these strings, so the strings must live until
    // CreateDsMap has returned.
    const std::string vendor = gl(GL_VENDOR), renderer = gl(GL_RENDERER), version = gl(GL_VERSION);
    const DsMapInit entries[] = {{"gl_vendor_string", vendor.c_str(), 0},
                                 {"gl_renderer_string", renderer.c_str(), 0},
                                 {"gl_version_string", version.c_str(), 0}};
    DS_AutoMutex lock;
    return CreateDsMap(3, entries);
}

// A filter is pairs of description and pattern split at bars. "Images|*.png;*.jpg|Text|*.txt"
// gives png, jpg and txt.
std::optional<std::vector<std::string>> parseFilterString(const char* filter) {
    dbg_csol.Output("-------------------------------\n");
    dbg_csol.Output("filters - original %s\n", filter ? filter : "");
    if (!filter || !*filter) {
        dbg_csol.Output("WARNING: No file filters found '%s'\n", filter ? filter : "");
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::string all = filter;
    for (size_t start = 0;;) {
        size_t bar = all.find('|', start);
        parts.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> list;
    auto addExtensions = [&list](std::string part) {
        // Removes every "*." of the pattern before it is split at semicolons, so "*.tar.gz"
        // becomes "tar.gz". Empty pieces between semicolons stay in the list.
        for (size_t at; (at = part.find("*.")) != std::string::npos;) part.erase(at, 2);
        for (size_t start = 0;;) {
            size_t semi = part.find(';', start);
            std::string piece = part.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            dbg_csol.Output("filter extension=%s\n", piece.c_str());
            list.push_back(piece);
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
    };
    if (parts.size() == 1) {
        const std::string& p = parts[0];
        // Only a filter without any bar is compared with these catch-all forms.
        if (p == "*" || p == "*." || p == "*.*" || p == ".*") return std::nullopt;
        addExtensions(p);
    } else {
        // Patterns sit at the odd positions. A last description without a pattern is skipped.
        for (size_t i = 1; i < parts.size(); i += 2) addExtensions(parts[i]);
    }
    dbg_csol.Output("-------------------------------\n");
    return list;
}

bool OpenURL(const char* url) {
    bool refused = !url || !*url || url[0] == '-';
    for (const char* p = url; !refused && *p; ++p) {
        // As a signed char, the bytes of UTF-8 text would be negative and be refused as control
        // characters.
        auto c = static_cast<unsigned char>(*p);
        refused = c < 0x20 || c == 0x7F;
    }
    if (refused) {
        rel_csol.Output("OpenURL: refused to open a URL that is empty, begins with '-' or holds control characters\n");
        return false;
    }
    const char* argv[] = {"xdg-open", url, nullptr};
    if (!g_urlLauncher(argv)) {
        rel_csol.Output("OpenURL: could not start xdg-open\n");
        return false;
    }
    return true;
}

void Platform_SetUrlLauncher(UrlLauncher launcher) { g_urlLauncher = launcher ? launcher : SpawnOpener; }

// The pointer is kept, not the struct, so the caller's table must stay alive while it is in use.
void Platform_SetClipboard(const ClipboardAccess* access) { g_clipboard = access ? access : &kSdlClipboard; }

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.val = g_clipboard->hasText() ? 1 : 0;
    result.kind = KIND_BOOL;
}

void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int, RValue*) {
    char* text = g_clipboard->getText();
    if (!text) return;  // nothing there: the result keeps its value
    // Freed only now that a text is at hand, because the early return promises an untouched
    // result.
    FREE_RValue(&result);
    ZVCreateString(&result, text);
    std::free(text);
}

// A missing or non-string argument leaves the clipboard alone. The result is 0 whether or not the
// text was taken.
void F_ClipboardSetText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1 && KIND_OF(&args[0]) == KIND_STRING) g_clipboard->setText(RValueStringText(&args[0]));
    SetNumber(result, 0);
}

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.ptr = DesktopWindow_Handle();
    result.kind = KIND_PTR;
}

// Gives the GL context current on the calling thread, or null when there is none or SDL video is
// not started.
void F_WindowD3DDevice(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.ptr = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentContext() : nullptr;
    result.kind = KIND_PTR;
}

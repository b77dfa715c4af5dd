// The runtime's questions about the machine and its services: device
// identifier, screens and their resolution, language and region, system
// version, file-panel filters, the clipboard built-ins and opening a URL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/code/BuiltinSignature.h"

// ---- Device identifier
struct NetInterface {
    std::string name;
    bool loopback = false;
    bool hasAddress = false;
    uint8_t address[6] = {};
};
// Lists the machine's network interfaces in the system's order; tests hand in
// their own (null restores the system's).
using NetInterfaceSource = std::vector<NetInterface> (*)();
void Platform_SetNetInterfaceSource(NetInterfaceSource source);
// The hardware address of the named interface (null: the first non-loopback
// one with an address) as "%02X:%02X:%02X:%02X:%02X:%02X"; empty when none.
std::string UDID_MacAddressForInterface(const char* name);
// The SHA-1 digest of the text's bytes as 40 lower-case hexadecimal digits.
std::string UDID_Sha1(const char* text);
// The digest of the default interface's address text (of the all-zero address
// when the machine has none).
std::string UDID_UDID();
// A new copy (malloc; the caller frees it) of UDID_UDID.
char* GetUDID();

// ---- Screens
// "<count>" then ",(bits, dpi x, dpi y, width, height)" per screen; a new copy
// the caller frees.
char* GetMonitorInfo();
// The resolution of the window's screen (the first screen without a window);
// 96 when the system reports none, so nothing divides by zero.
float GetDPIX();
float GetDPIY();

// ---- Language, region and system version
// The first two characters of the user's language ("pt" of "pt_BR.UTF-8",
// from LC_ALL, LC_MESSAGES, then LANG; "en" without one). Computed once.
const char* GetLanguageString();
// The country code of the same locale ("BR"), empty without one. Computed once.
const char* GetRegionString();
// Forgets both (tests).
void Platform_ResetLanguage();
// major << 24 | (minor << 12 & 0xFFF000) | (patch & 0xFFF) of a release text
// such as "6.1.0-18-amd64"; missing parts count as 0.
int32_t VersionFromRelease(const char* release);
// The kernel release's version number.
int32_t GetVersionM();

// ---- Graphics
// A new ds_map (its index) with "gl_vendor_string", "gl_renderer_string" and
// "gl_version_string": the current context's texts, each at most 2047
// characters (empty without a context).
int Os_Get_Info();

// ---- File panels
// The file types a filter string ("Images|*.png;*.jpg|Text|*.txt") restricts a
// panel to; no value when the filter places no restriction at all.
std::optional<std::vector<std::string>> parseFilterString(const char* filter);

// ---- URL
// Starts the desktop's URL opener with the URL as one argument and no shell;
// false (with a console line) for a text that could be taken as an option or
// holds control characters, or when the opener cannot be started.
bool OpenURL(const char* url);
// Receives the opener's argument vector in place of starting it (tests; null
// restores the real opener).
using UrlLauncher = bool (*)(const char* const* argv);
void Platform_SetUrlLauncher(UrlLauncher launcher);

// ---- Clipboard
struct ClipboardAccess {
    bool (*hasText)();
    // A new malloc'd text or null when the clipboard holds none.
    char* (*getText)();
    bool (*setText)(const char* text);
};
// The SDL clipboard unless tests hand in their own (null restores it).
void Platform_SetClipboard(const ClipboardAccess* access);

BuiltinFunction F_ClipboardHasText;
BuiltinFunction F_ClipboardGetText;
BuiltinFunction F_ClipboardSetText;
BuiltinFunction F_WindowHandle;
BuiltinFunction F_WindowD3DDevice;
// The miscellaneous family registers the clipboard and window-handle
// built-ins among its own rows, in its order.

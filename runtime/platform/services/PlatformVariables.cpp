// The read-only built-in variables of the platform and wallpaper modules:
// system kind, device, version, browser size, live-wallpaper configuration.
#include "runtime/platform/services/PlatformVariables.h"
#include "runtime/data/GameHeader.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"

using namespace builtin;

namespace {

constexpr int OS_LINUX_TYPE = 1;
constexpr int DEVICE_DESKTOP = 0;

// The kernel's major and minor version as major * 65536 + minor * 256.
int GetVersionM() {
    utsname u{};
    if (uname(&u) != 0) return 0;
    char* end = nullptr;
    const long major = std::strtol(u.release, &end, 10);
    const long minor = (end && *end == '.') ? std::strtol(end + 1, nullptr, 10) : 0;
    return static_cast<int>(major * 65536 + minor * 256);
}

bool GV_os_type(CInstance*, int, RValue* v) {
    SetNumber(v, OS_LINUX_TYPE);
    return true;
}
bool GV_os_device(CInstance*, int, RValue* v) {
    SetNumber(v, DEVICE_DESKTOP);
    return true;
}
bool GV_os_version(CInstance*, int, RValue* v) {
    SetNumber(v, GetVersionM());
    return true;
}
bool GV_os_browser(CInstance*, int, RValue* v) {
    SetNumber(v, -1);
    return true;
}
bool GV_browser_width(CInstance*, int, RValue* v) {
    SetNumber(v, g_ApplicationWidth);
    return true;
}
bool GV_browser_height(CInstance*, int, RValue* v) {
    SetNumber(v, g_ApplicationHeight);
    return true;
}

}  // namespace

void InitZuvoBuiltInVariables() {
    Variable_BuiltIn_Add("os_type", GV_os_type, nullptr);
    Variable_BuiltIn_Add("os_device", GV_os_device, nullptr);
    Variable_BuiltIn_Add("os_version", GV_os_version, nullptr);
    Variable_BuiltIn_Add("os_browser", GV_os_browser, nullptr);
    Variable_BuiltIn_Add("browser_width", GV_browser_width, nullptr);
    Variable_BuiltIn_Add("browser_height", GV_browser_height, nullptr);
}

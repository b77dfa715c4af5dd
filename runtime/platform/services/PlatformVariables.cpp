// The read-only built-in variables of the platform and wallpaper modules:
// system kind, device, version, browser size, live-wallpaper configuration.
#include "runtime/platform/services/PlatformVariables.h"
#include "runtime/data/GameHeader.h"

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/window/WindowSize.h"

using namespace builtin;

namespace {

constexpr int OS_LINUX_TYPE = 1;
// No device kind on a desktop.
constexpr int kNoDevice = -1;

bool GV_os_type(CInstance*, int, RValue* v) {
    SetNumber(v, OS_LINUX_TYPE);
    return true;
}
bool GV_os_device(CInstance*, int, RValue* v) {
    SetNumber(v, kNoDevice);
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
// The window's drawable size: this build is no browser, so its "browser" is the window.
bool GV_browser_width(CInstance*, int, RValue* v) {
    SetNumber(v, g_DeviceWidth);
    return true;
}
bool GV_browser_height(CInstance*, int, RValue* v) {
    SetNumber(v, g_DeviceHeight);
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

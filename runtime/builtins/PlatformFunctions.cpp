// The platform family's registration, its constants and the built-ins that
// need the room drawing's GUI state.
#include "runtime/builtins/PlatformFunctions.h"

#include <cmath>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/WindowSize.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/VirtualKeys.h"
#include "runtime/platform/ZuvoFunctions.h"
#include "runtime/world/RoomList.h"

namespace {

// The offset value that means "no offset given".
constexpr float kNoOffset = 2147483648.0f;
// The literal is larger than a 32-bit int can hold, so the cast wraps it to the negative value
// -17899859. It has to be compared as an int, like g_ApplicationSurface in GuiExtent.
constexpr int kNoApplicationSurface = int(0xFEEEDEAD);

// Frees the old value before the fields are overwritten, since a string or array still held by the
// result would otherwise lose its release.
void SetReal(RValue& result, double d) {
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.val = d;
}

// Outside the GUI drawing the new globals are just stored; in the middle of it the view already in
// use has to be rebuilt. Callers run this last, after all their globals are written.
void RecomputeWhileDrawingGUI() {
    if (g_InGUI_Zone) SetGuiView();
}

// A chosen size of 0 or more wins. A negative one falls back to the device size when the GUI is
// maximised or there is no application surface, else to the application size.
int GuiExtent(int chosen, int device, bool width, float scale) {
    int base = chosen;
    if (base < 0) {
        if (g_ApplicationSurface == kNoApplicationSurface || g_GUI_Maximise)
            base = device;
        else
            base = width ? g_ApplicationWidth : g_ApplicationHeight;
    }
    // A zero scale counts as 1, which avoids a division by zero. The quotient is cut towards zero:
    // device width 1366 at scale 1.5 gives 910.
    if (scale == 0) scale = 1;
    return int(float(base) / scale);
}

}  // namespace

void InitZuvoFunctionConstants() {
    // Other platforms add constants of their own here; this one has none, so
    // every named constant is an asset name found through the asset tables.
}

// A fixed size replaces an earlier maximise completely, so the offsets and scales go back to their
// defaults too. Negative sizes are stored as given and make GuiExtent fall back to an automatic
// size.
void F_Zuvo_SetGUISize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    g_GUI_Width = ZVGetInt32(args, 0);
    g_GUI_Height = ZVGetInt32(args, 1);
    g_GUI_Maximise = false;
    g_GUI_Xoffset = g_GUI_Yoffset = kNoOffset;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1;
    RecomputeWhileDrawingGUI();
}

// Puts the whole GUI state at its maximised defaults first, then lets the arguments that were
// passed override scale and offset. The result is not written.
void F_Zuvo_SetGUIMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_GUI_Maximise = true;
    g_GUI_Xoffset = g_GUI_Yoffset = kNoOffset;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1;
    // With -1 stored, GuiExtent takes the device size: on a 1920 wide device a scale of 2 then
    // reads back as a width of 960.
    g_GUI_Width = g_GUI_Height = -1;
    // Exactly two arguments of -1 mean the same as none, leaving both scales at 1.
    const bool bothUnset = argc == 2 && ZVGetFloat(args, 0) == -1 && ZVGetFloat(args, 1) == -1;
    if (!bothUnset) {
        if (argc >= 1) g_GUI_X_Scale = ZVGetFloat(args, 0);
        if (argc >= 2) g_GUI_Y_Scale = ZVGetFloat(args, 1);
    }
    if (argc >= 3) g_GUI_Xoffset = ZVGetFloat(args, 2);
    if (argc >= 4) g_GUI_Yoffset = ZVGetFloat(args, 3);
    RecomputeWhileDrawingGUI();
}

void F_Zuvo_GetGUIWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GuiExtent(g_GUI_Width, g_DeviceWidth, true, g_GUI_X_Scale));
}

void F_Zuvo_GetGUIHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GuiExtent(g_GUI_Height, g_DeviceHeight, false, g_GUI_Y_Scale));
}

// Applies the two-dimensional part of a matrix stored by columns, with the translation in m[12]
// and m[13]. With m[0] = 0.5, m[4] = 0 and m[12] = -10, x = 100 becomes 40. Either output pointer
// may be null when only one coordinate is wanted.
void ConvertRawToGUI(float x, float y, float* gx, float* gy) {
    const float* m = g_ScreenToGUITransform.m;
    if (gx) *gx = m[0] * x + m[4] * y + m[12];
    if (gy) *gy = m[1] * x + m[5] * y + m[13];
}

// Stub groups and real built-ins are mixed on purpose: a group is added at its own place in the
// order, so moving a line changes the ids after it.
void InitZuvoFunctions() {
    VirtualKeys_InitFunctions();
    Zuvo_AddStubs("notifications", F_StubFuncReal);
    Zuvo_AddStubs("achievements", F_StubFuncReal);
    Function_Add("cloud_file_save", F_Zuvo_CloudFileSave, 2, true);
    Function_Add("cloud_string_save", F_Zuvo_CloudStringSave, 2, true);
    Function_Add("cloud_synchronise", F_Zuvo_CloudSynchronise, 0, true);
    Function_Add("url_open", F_Zuvo_OpenURL, 1, true);
    Function_Add("url_open_ext", F_Zuvo_OpenURL_ext, 2, true);
    Function_Add("url_open_full", F_Zuvo_OpenURL_full, 3, true);
    Function_Add("url_get_domain", F_Zuvo_GetDomain, 1, true);
    Zuvo_AddStubs("clickables", F_StubFuncReal);
    Function_Add("shop_leave_rating", F_Zuvo_LeaveRating, 4, true);
    Function_Add("get_timer", F_Zuvo_GetTimer, 0, true);
    Function_Add("os_request_permission", F_Zuvo_RequestPermission, 1, true);
    // Checking and requesting a permission share one handler.
    Function_Add("os_check_permission", F_Zuvo_RequestPermission, 1, true);
    Function_Add("code_is_compiled", F_Zuvo_CodeIsCompiled, 0, true);
    Function_Add("display_set_gui_size", F_Zuvo_SetGUISize, 2, true);
    Function_Add("display_get_gui_width", F_Zuvo_GetGUIWidth, 0, true);
    Function_Add("display_get_gui_height", F_Zuvo_GetGUIHeight, 0, true);
    // A count of -1 leaves the number of arguments open; the handler looks at argc itself. Both
    // spellings lead to it.
    Function_Add("display_set_gui_maximise", F_Zuvo_SetGUIMaximise, -1, true);
    Function_Add("display_set_gui_maximize", F_Zuvo_SetGUIMaximise, -1, true);
    Function_Add("achievement_login_status", F_StubFuncReal, -1, true);
    Function_Add("Zuvo_IsKeypadOpen", F_Zuvo_IsKeypadOpen, 0, true);
    Function_Add("device_get_tilt_x", F_Zuvo_GetTiltX, 0, true);
    Function_Add("device_get_tilt_y", F_Zuvo_GetTiltY, 0, true);
    Function_Add("device_get_tilt_z", F_Zuvo_GetTiltZ, 0, true);
    Function_Add("device_is_keypad_open", F_Zuvo_IsKeypadOpen, 0, true);
    Function_Add("os_is_paused", F_Zuvo_IsPaused, 0, true);
    Function_Add("base64_encode", F_Base64Encode, 1, true);
    Function_Add("base64_decode", F_Base64Decode, 1, true);
    Function_Add("md5_string_utf8", F_MD5StringUTF8, 1, true);
    Function_Add("md5_string_unicode", F_MD5StringUnicode, 1, true);
    Function_Add("md5_file", F_MD5File, 1, true);
    Function_Add("sha1_string_utf8", F_SHA1StringUTF8, 1, true);
    Function_Add("sha1_string_unicode", F_SHA1StringUnicode, 1, true);
    Function_Add("sha1_file", F_SHA1File, 1, true);
    Function_Add("os_powersave_enable", F_Zuvo_PowerSaveEnable, 1, true);
    Zuvo_AddStubs("analytics", F_StubFuncReal);
    Zuvo_AddStubs("winphone", F_StubFuncReal);
    Function_Add("extension_stubfunc_real", F_StubFuncReal, -1, true);
    Function_Add("extension_stubfunc_string", F_StubFuncString, -1, true);
    // These groups get a handler of their own for unsupported functions, not the plain real-number
    // stub used above.
    Zuvo_AddStubs("consoles", F_Platform_Function_Not_Supported);
    Zuvo_AddStubs("ps_late", F_Platform_Function_Not_Supported);
    Zuvo_AddStubs("switch", F_Platform_Function_Not_Supported);
}

void InitMetroFunctions() {
    Zuvo_AddStubs("win8", F_Zuvo_Win8_NULL);
    Zuvo_AddStubs("uwp_tiles", F_Zuvo_WinUWP_NULL);
}

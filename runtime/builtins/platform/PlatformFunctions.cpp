// The platform family's registration, its constants and the built-ins that
// need the room drawing's GUI state.
#include "runtime/builtins/platform/PlatformFunctions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/MadeValues.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/ScreenToGui.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/input/InputRecording.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/platform/media/VideoPlayback.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/world/RoomList.h"

namespace {

using madevalue::Number;

// The offset value that means "no offset given".
constexpr float kNoOffset = 2147483648.0f;
constexpr int kNoApplicationSurface = int(0xFEEEDEAD);

using resultset::SetNumber;

void RecomputeWhileDrawingGUI() {
    if (g_InGUI_Zone) SetGuiView();
}

int GuiExtent(int chosen, int device, bool width, float scale) {
    int base = chosen;
    if (base < 0) {
        if (g_ApplicationSurface == kNoApplicationSurface || g_GUI_Maximise)
            base = device;
        else
            base = width ? g_ApplicationWidth : g_ApplicationHeight;
    }
    if (scale == 0) scale = 1;
    return int(float(base) / scale);
}

RValue SurfaceRef(double id) {
    RValue v{};
    v.kind = KIND_REF;
    v.v64 = int64_t((uint64_t(REFTAG_SURFACE) << 32) | uint32_t(int32_t(id)));
    return v;
}

void SetArray(RValue& result, std::initializer_list<RValue> items) {
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    ARRAY_Grow(a, int32_t(items.size()) - 1);
    int i = 0;
    for (const RValue& item : items) a->m_items[i++] = item;
    result.kind = KIND_ARRAY;
    result.flags = 0;
    result.pRefArray = a;
}

// The GUI position of a device's raw position; false for a device outside 0-9.
bool DeviceGui(RValue* args, float* gx, float* gy) {
    const int device = ZVGetInt32(args, 0);
    if (device < 0 || device >= IO_DEVICE_COUNT) return false;
    ConvertRawToGUI(float(g_MousePosX[device]), float(g_MousePosY[device]), gx, gy);
    return true;
}

void DropVideoFrame() {
    if (VideoPlayer_surface >= 0 && GR_Surface_Exists(int(VideoPlayer_surface)))
        GR_Surface_Free(int(VideoPlayer_surface), true);
    if (VideoPlayer_buffer >= 0) FreeIBuffer(int(VideoPlayer_buffer));
    VideoPlayer_surface = VideoPlayer_buffer = VideoPlayer_w = VideoPlayer_h = -1;
}

}  // namespace

double VideoPlayer_surface = -4, VideoPlayer_buffer = -4, VideoPlayer_w = -4, VideoPlayer_h = -4;

int GetRawMouseX(int device) { return device >= 0 && device < IO_DEVICE_COUNT ? g_MousePosX[device] : 0; }
int GetRawMouseY(int device) { return device >= 0 && device < IO_DEVICE_COUNT ? g_MousePosY[device] : 0; }

void F_Zuvo_MouseRawX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GetRawMouseX(ZVGetInt32(args, 0)));
}
void F_Zuvo_MouseRawY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GetRawMouseY(ZVGetInt32(args, 0)));
}
// The device's position in the room through the view under it.
void F_Zuvo_MouseX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int x = 0, y = 0;
    const int device = ZVGetInt32(args, 0);
    GR_Window_Views_Convert(GetRawMouseX(device), GetRawMouseY(device), &x, &y, true);
    SetNumber(result, x);
}
void F_Zuvo_MouseY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int x = 0, y = 0;
    const int device = ZVGetInt32(args, 0);
    GR_Window_Views_Convert(GetRawMouseX(device), GetRawMouseY(device), &x, &y, true);
    SetNumber(result, y);
}
void F_Zuvo_MouseXToGUI(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float gx = 0, gy = 0;
    if (DeviceGui(args, &gx, &gy)) SetNumber(result, std::floor(gx));
}
void F_Zuvo_MouseYToGUI(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float gx = 0, gy = 0;
    if (DeviceGui(args, &gx, &gy)) SetNumber(result, std::floor(gy));
}
void F_Zuvo_MouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, IO_Button_Down(ZVGetInt32(args, 1), ZVGetInt32(args, 0)) ? 1 : 0);
}
void F_Zuvo_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, IO_Button_Pressed(ZVGetInt32(args, 1), ZVGetInt32(args, 0)) ? 1 : 0);
}
void F_Zuvo_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, IO_Button_Released(ZVGetInt32(args, 1), ZVGetInt32(args, 0)) ? 1 : 0);
}

void F_Zuvo_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (g_bUsingAppSurface) {
        g_OldApplicationWidth = g_ApplicationWidth;
        g_OldApplicationHeight = g_ApplicationHeight;
    }
    g_bUsingAppSurface = ZVGetReal(args, 0) > 0.5 ? 1 : 0;
}
void F_Zuvo_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_bUsingAppSurface ? 1 : 0);
}
void F_Zuvo_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_Application_Surface_Autodraw = ZVGetReal(args, 0) > 0.5;
}
void F_Zuvo_ApplicationSurfaceIsDrawEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_Application_Surface_Autodraw ? 1 : 0);
}
void F_Zuvo_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*) {
    int l = 0, t = 0, r = 0, b = 0;
    Get_FullScreenOffset(&l, &t, &r, &b);
    SetArray(result, {Number(l), Number(t), Number(r), Number(b)});
}

void F_Zuvo_VideoDraw(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const double ready = ZVVideoReady();
    if (ZVVideoGetStatus() == 3) {
        const bool exists = VideoPlayer_surface >= 0 && GR_Surface_Exists(int(VideoPlayer_surface));
        SetArray(result, {Number(ready), SurfaceRef(exists ? VideoPlayer_surface : -1), SurfaceRef(-1)});
        return;
    }
    if (ready != 0) {
        DropVideoFrame();
        SetArray(result, {Number(ready), SurfaceRef(-1), SurfaceRef(-1)});
        return;
    }
    if (VideoPlayer_surface < 0 || !GR_Surface_Exists(int(VideoPlayer_surface))) {
        VideoPlayer_surface = GR_Surface_Create(1, 1, -1, eTextureFormat_A8R8G8B8);
        VideoPlayer_w = VideoPlayer_h = 1;
        if (VideoPlayer_buffer >= 0) FreeIBuffer(int(VideoPlayer_buffer));
        VideoPlayer_buffer = CreateBuffer(4, 0, 1);
    }
    const double w = ZVVideoW(), h = ZVVideoH();
    if (w != 0 && h != 0 && (w != VideoPlayer_w || h != VideoPlayer_h)) {
        VideoPlayer_w = w;
        VideoPlayer_h = h;
        GR_Surface_Free(int(VideoPlayer_surface), true);
        const uint8_t depth = g_createsurfacedepthbuffers;
        g_createsurfacedepthbuffers = 0;
        VideoPlayer_surface = GR_Surface_Create(int(w), int(h), -1, eTextureFormat_A8R8G8B8);
        g_createsurfacedepthbuffers = depth;
        if (VideoPlayer_buffer >= 0) FreeIBuffer(int(VideoPlayer_buffer));
        VideoPlayer_buffer = CreateBuffer(int(w) * int(h) * 4, 0, 1);
    }
    IBuffer* buffer = GetIBuffer(int(VideoPlayer_buffer));
    const int written = buffer ? ZVVideoDraw(buffer->Data(), int(VideoPlayer_w), int(VideoPlayer_h)) : 0;
    if (written == 0) {
        SetArray(result, {Number(-1), SurfaceRef(-1), SurfaceRef(-1)});
        return;
    }
    if (written == 1) buffer->SetSurface(int(VideoPlayer_surface), 0);
    SetArray(result, {Number(ready), SurfaceRef(VideoPlayer_surface), SurfaceRef(-1)});
}

void F_Zuvo_GetConfig(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    ZVCreateString(&result, g_pZuvoConfig && *g_pZuvoConfig ? g_pZuvoConfig : "Default");
}

void F_Zuvo_GetInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const int index = Os_Get_Info();
    char* udid = nullptr;
    ZVUDID(&udid);
    {
        DS_AutoMutex lock;
        if (CDS_Map* map = GetDsMap(index)) {
            if (udid && std::strcmp(udid, "NOT YET SUPPORTED") != 0) {
                std::string text(udid);
                if (text.size() > 2047) text.resize(2047);
                map->AddString("udid", text.c_str());
            }
            map->AddNumber("is64bit", 1);
        }
    }
    std::free(udid);
    FREE_RValue(&result);
    result.kind = KIND_REF;
    result.flags = 0;
    result.v64 = int64_t((uint64_t(REFTAG_DS_MAP) << 32) | uint32_t(index));
}

void F_Zuvo_ReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const double value = ZVGetReal(args, 0);
    if (!g_fDoWallpaper) g_DebugMode = value < 0.5;
}

void F_Zuvo_InputRecord(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_pInputSink->StartRecording(ZVGetInt32(args, 0));
}

void F_Zuvo_InputSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Recordings are written only inside the save area.
    const std::string path = LoadSave::_GetSaveFileName(std::string(ZVGetString(args, 0)));
    if (!path.empty()) g_pInputSink->SaveRecording(path.c_str());
}

void F_Zuvo_InputPlayback(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const std::string name = ZVGetString(args, 0);
    std::string path;
    if (LoadSave::SaveFileExists(name))
        path = LoadSave::_GetSaveFileName(name);
    else if (LoadSave::BundleFileExists(name))
        path = LoadSave::_GetBundleFileName(name);
    if (path.empty()) return;
    g_pInputSink->LoadPlaybackBuffer(path.c_str());
    g_pInputSink->StartPlayback();
}

void InitZuvoFunctionConstants() {
    // Other platforms add constants of their own here; this one has none, so
    // every named constant is an asset name found through the asset tables.
}

void F_Zuvo_SetGUISize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    g_GUI_Width = ZVGetInt32(args, 0);
    g_GUI_Height = ZVGetInt32(args, 1);
    g_GUI_Maximise = false;
    g_GUI_Xoffset = g_GUI_Yoffset = kNoOffset;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1;
    RecomputeWhileDrawingGUI();
}

void F_Zuvo_SetGUIMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_GUI_Maximise = true;
    g_GUI_Xoffset = g_GUI_Yoffset = kNoOffset;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1;
    g_GUI_Width = g_GUI_Height = -1;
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
    SetNumber(result, GuiExtent(g_GUI_Width, g_DeviceWidth, true, g_GUI_X_Scale));
}

void F_Zuvo_GetGUIHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GuiExtent(g_GUI_Height, g_DeviceHeight, false, g_GUI_Y_Scale));
}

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
    Function_Add("os_get_config", F_Zuvo_GetConfig, 0, true);
    Function_Add("os_get_info", F_Zuvo_GetInfo, 0, true);
    Function_Add("os_get_language", F_Zuvo_GetLanguage, 0, true);
    Function_Add("os_get_region", F_Zuvo_GetRegion, 0, true);
    Function_Add("os_request_permission", F_Zuvo_RequestPermission, 1, true);
    Function_Add("os_check_permission", F_Zuvo_RequestPermission, 1, true);
    Function_Add("code_is_compiled", F_Zuvo_CodeIsCompiled, 0, true);
    Function_Add("display_get_dpi_x", F_Zuvo_GetDPIX, 0, true);
    Function_Add("display_get_dpi_y", F_Zuvo_GetDPIY, 0, true);
    Function_Add("display_set_gui_size", F_Zuvo_SetGUISize, 2, true);
    Function_Add("display_get_gui_width", F_Zuvo_GetGUIWidth, 0, true);
    Function_Add("display_get_gui_height", F_Zuvo_GetGUIHeight, 0, true);
    Function_Add("display_set_gui_maximise", F_Zuvo_SetGUIMaximise, -1, true);
    Function_Add("display_set_gui_maximize", F_Zuvo_SetGUIMaximise, -1, true);
    Function_Add("achievement_login_status", F_StubFuncReal, -1, true);
    Function_Add("Zuvo_IsKeypadOpen", F_Zuvo_IsKeypadOpen, 0, true);
    Function_Add("device_mouse_check_button", F_Zuvo_MouseCheckButton, 2, true);
    Function_Add("device_mouse_check_button_pressed", F_Zuvo_MouseCheckButtonPressed, 2, true);
    Function_Add("device_mouse_check_button_released", F_Zuvo_MouseCheckButtonReleased, 2, true);
    Function_Add("device_mouse_x", F_Zuvo_MouseX, 1, true);
    Function_Add("device_mouse_y", F_Zuvo_MouseY, 1, true);
    Function_Add("device_mouse_raw_x", F_Zuvo_MouseRawX, 1, true);
    Function_Add("device_mouse_raw_y", F_Zuvo_MouseRawY, 1, true);
    Function_Add("device_mouse_x_to_gui", F_Zuvo_MouseXToGUI, 1, true);
    Function_Add("device_mouse_y_to_gui", F_Zuvo_MouseYToGUI, 1, true);
    Function_Add("device_get_tilt_x", F_Zuvo_GetTiltX, 0, true);
    Function_Add("device_get_tilt_y", F_Zuvo_GetTiltY, 0, true);
    Function_Add("device_get_tilt_z", F_Zuvo_GetTiltZ, 0, true);
    Function_Add("device_is_keypad_open", F_Zuvo_IsKeypadOpen, 0, true);
    Function_Add("os_is_paused", F_Zuvo_IsPaused, 0, true);
    Function_Add("window_has_focus", F_Zuvo_WindowHasFocus, 0, true);
    Function_Add("base64_encode", F_Base64Encode, 1, true);
    Function_Add("base64_decode", F_Base64Decode, 1, true);
    Function_Add("md5_string_utf8", F_MD5StringUTF8, 1, true);
    Function_Add("md5_string_unicode", F_MD5StringUnicode, 1, true);
    Function_Add("md5_file", F_MD5File, 1, true);
    Function_Add("sha1_string_utf8", F_SHA1StringUTF8, 1, true);
    Function_Add("sha1_string_unicode", F_SHA1StringUnicode, 1, true);
    Function_Add("sha1_file", F_SHA1File, 1, true);
    Function_Add("os_is_network_connected", F_Zuvo_IsNetworkConnected, -1, true);
    Function_Add("os_powersave_enable", F_Zuvo_PowerSaveEnable, 1, true);
    Function_Add("os_lock_orientation", F_Zuvo_LockOrientation, 1, true);
    Function_Add("os_set_orientation_lock", F_Zuvo_SetOrientationLock, 2, true);
    Zuvo_AddStubs("analytics", F_StubFuncReal);
    Zuvo_AddStubs("winphone", F_StubFuncReal);
    Function_Add("ktl_release_mode", F_Zuvo_ReleaseMode, 1, true);
    Function_Add("application_surface_enable", F_Zuvo_ApplicationSurfaceEnable, 1, true);
    Function_Add("application_surface_is_enabled", F_Zuvo_ApplicationSurfaceIsEnabled, 0, true);
    Function_Add("application_surface_draw_enable", F_Zuvo_ApplicationSurfaceDrawEnable, 1, true);
    Function_Add("application_surface_is_draw_enabled", F_Zuvo_ApplicationSurfaceIsDrawEnabled, 0, true);
    Function_Add("application_get_position", F_Zuvo_ApplicationGetPosition, 0, true);
    Function_Add("extension_stubfunc_real", F_StubFuncReal, -1, true);
    Function_Add("extension_stubfunc_string", F_StubFuncString, -1, true);
    Zuvo_AddStubs("consoles", F_Platform_Function_Not_Supported);
    Function_Add("debug_input_record", F_Zuvo_InputRecord, 1, true);
    Function_Add("debug_input_save", F_Zuvo_InputSave, 1, true);
    Function_Add("debug_input_playback", F_Zuvo_InputPlayback, 1, true);
    Zuvo_AddStubs("ps_late", F_Platform_Function_Not_Supported);
    Function_Add("video_open", F_Zuvo_VideoOpen, 1, true);
    Function_Add("video_close", F_Zuvo_VideoClose, 0, true);
    Function_Add("video_draw", F_Zuvo_VideoDraw, 0, true);
    Function_Add("video_set_volume", F_Zuvo_VideoSetVolume, 1, true);
    Function_Add("video_pause", F_Zuvo_VideoPause, 0, true);
    Function_Add("video_resume", F_Zuvo_VideoResume, 0, true);
    Function_Add("video_enable_loop", F_Zuvo_VideoEnableLoop, 1, true);
    Function_Add("video_seek_to", F_Zuvo_VideoSeekTo, 1, true);
    Function_Add("video_get_duration", F_Zuvo_VideoGetDuration, 0, true);
    Function_Add("video_get_position", F_Zuvo_VideoGetPosition, 0, true);
    Function_Add("video_get_status", F_Zuvo_VideoGetStatus, 0, true);
    Function_Add("video_get_format", F_Zuvo_VideoGetFormat, 0, true);
    Function_Add("video_is_looping", F_Zuvo_VideoIsLooping, 0, true);
    Function_Add("video_get_volume", F_Zuvo_VideoGetVolume, 0, true);
    Zuvo_AddStubs("switch", F_Platform_Function_Not_Supported);
}

void InitMetroFunctions() {
    Zuvo_AddStubs("win8", F_Zuvo_Win8_NULL);
    Zuvo_AddStubs("uwp_tiles", F_Zuvo_WinUWP_NULL);
}

// The platform-service family of built-ins: URLs, the timer, digests and
// Base64 of texts, the pause event, the do-nothing stubs that stand for other
// platforms' built-ins, and the growing text builder. The family's
// registration (`InitZuvoFunctions`) lives with the built-ins that need the
// room and view state; these are the handlers and name lists it registers.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "runtime/core/values/RValue.h"

class CInstance;

#define ZUVO_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// ---- Stubs
ZUVO_BUILTIN(F_StubFuncReal);
ZUVO_BUILTIN(F_StubFuncString);
ZUVO_BUILTIN(F_Platform_Function_Not_Supported);
ZUVO_BUILTIN(F_Zuvo_Win8_NULL);
ZUVO_BUILTIN(F_Zuvo_WinUWP_NULL);

// ---- URLs, time, operating system
ZUVO_BUILTIN(F_Zuvo_OpenURL);
ZUVO_BUILTIN(F_Zuvo_OpenURL_ext);
ZUVO_BUILTIN(F_Zuvo_OpenURL_full);
ZUVO_BUILTIN(F_Zuvo_GetDomain);
ZUVO_BUILTIN(F_Zuvo_LeaveRating);
ZUVO_BUILTIN(F_Zuvo_GetTimer);
ZUVO_BUILTIN(F_Zuvo_RequestPermission);
ZUVO_BUILTIN(F_Zuvo_CodeIsCompiled);
ZUVO_BUILTIN(F_Zuvo_IsPaused);
ZUVO_BUILTIN(F_Zuvo_PowerSaveEnable);
ZUVO_BUILTIN(F_Zuvo_IsKeypadOpen);
ZUVO_BUILTIN(F_Zuvo_GetTiltX);
ZUVO_BUILTIN(F_Zuvo_GetTiltY);
ZUVO_BUILTIN(F_Zuvo_GetTiltZ);
ZUVO_BUILTIN(F_Zuvo_CloudFileSave);
ZUVO_BUILTIN(F_Zuvo_CloudStringSave);
ZUVO_BUILTIN(F_Zuvo_CloudSynchronise);

// ---- Base64 and digests of texts and files
ZUVO_BUILTIN(F_Base64Encode);
ZUVO_BUILTIN(F_Base64Decode);
ZUVO_BUILTIN(F_MD5StringUTF8);
ZUVO_BUILTIN(F_MD5StringUnicode);
ZUVO_BUILTIN(F_MD5File);
ZUVO_BUILTIN(F_SHA1StringUTF8);
ZUVO_BUILTIN(F_SHA1StringUnicode);
ZUVO_BUILTIN(F_SHA1File);

// ---- Pause event
// Set by the window when it stops being the key window (Platform.h);
// os_is_paused reports g_OSPauseEvent.
extern bool g_OSPauseEvent;
// Per step: the pause flag raised since the last step is reported for exactly
// this step.
void UpdateZuvoFunctions();
// Shut-down: nothing to release on this platform.
void QuitZuvoFunctions();

// ---- Small platform operations
// A copy (malloc; the caller frees it) of the device identifier in *out.
void ZVUDID(char** out);
int GetOrientation();
void RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
void LeaveRating(const char* a, const char* b, const char* c, const char* d);
// Case-insensitive comparison of at most n characters.
int zv_strnicmp(const char* a, const char* b, size_t n);

// ---- The UTF-8 text as the 16-bit little-endian units the unicode digests
// cover: a character below U+10000 is one unit, one above is its low 16 bits
// then the bits above (not a surrogate pair). Returns the byte count written
// into `out` (which holds 4 bytes per input byte at most).
size_t Zuvo_UnicodeUnits(const char* text, unsigned char* out);

// ---- The name lists of the stubs, in registration order.
struct ZuvoNameList {
    const char* const* names;
    size_t count;
};
// Each group by its name: "notifications", "achievements" (without
// achievement_login_status), "clickables", "analytics", "winphone",
// "consoles" (PlayStation, Xbox, UWP and matchmaking), "ps_late", "switch",
// "win8", "uwp_tiles".
ZuvoNameList Zuvo_StubNames(const char* group);
// Registers every name of the group to the routine with any argument count.
void Zuvo_AddStubs(const char* group, void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*));

// ---- The growing text builder
class ZVStrBuilderZV {
public:
    ZVStrBuilderZV() = default;
    ~ZVStrBuilderZV();
    ZVStrBuilderZV(const ZVStrBuilderZV&) = delete;
    ZVStrBuilderZV& operator=(const ZVStrBuilderZV&) = delete;

    void AddFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddVarArgs(const char* format, va_list args);

    const char* Text() const { return m_block ? m_block : ""; }
    size_t Length() const { return m_length; }
    size_t Capacity() const { return m_capacity; }

private:
    void Grow(size_t size);

    char* m_block = nullptr;
    size_t m_capacity = 0;
    size_t m_length = 0;
};

// ---- Network reachability
// True when some interface other than loopback is up with an address; tests
// hand in their own answer (null restores the system's).
using NetworkReachableFn = bool (*)();
void Zuvo_SetNetworkReachable(NetworkReachableFn fn);
bool Zuvo_NetworkReachable();
ZUVO_BUILTIN(F_Zuvo_IsNetworkConnected);
ZUVO_BUILTIN(F_Zuvo_LockOrientation);
ZUVO_BUILTIN(F_Zuvo_SetOrientationLock);
ZUVO_BUILTIN(F_Zuvo_GetLanguage);
ZUVO_BUILTIN(F_Zuvo_GetRegion);
ZUVO_BUILTIN(F_Zuvo_GetDPIX);
ZUVO_BUILTIN(F_Zuvo_GetDPIY);
ZUVO_BUILTIN(F_Zuvo_WindowHasFocus);

// ---- Video (the player is VideoPlayback)
ZUVO_BUILTIN(F_Zuvo_VideoOpen);
ZUVO_BUILTIN(F_Zuvo_VideoClose);
ZUVO_BUILTIN(F_Zuvo_VideoSetVolume);
ZUVO_BUILTIN(F_Zuvo_VideoPause);
ZUVO_BUILTIN(F_Zuvo_VideoResume);
ZUVO_BUILTIN(F_Zuvo_VideoEnableLoop);
ZUVO_BUILTIN(F_Zuvo_VideoSeekTo);
ZUVO_BUILTIN(F_Zuvo_VideoGetDuration);
ZUVO_BUILTIN(F_Zuvo_VideoGetPosition);
ZUVO_BUILTIN(F_Zuvo_VideoGetStatus);
ZUVO_BUILTIN(F_Zuvo_VideoGetFormat);
ZUVO_BUILTIN(F_Zuvo_VideoIsLooping);
ZUVO_BUILTIN(F_Zuvo_VideoGetVolume);

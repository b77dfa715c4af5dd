// The OpenGL device: opening the context's fixed state, the capability probe,
// the scene bracket and flip, the viewport and scissor, and the device objects
// made and released with the window.
#pragma once

#include <cstdint>

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/platform/window/WindowSize.h"

// Capability flags (0 or 1) and limits; the probe only ever sets flags.
extern uint8_t g_SupportNPOT;
extern uint8_t g_Support24bitDepth;
extern uint8_t g_SupportDepthTexture;
extern uint8_t g_SupportMinMaxLOD;
extern uint8_t g_SupportLODBias;
extern int32_t g_SupportMinMaxBlending;
extern uint8_t g_SupportPackedDepthStencil;
extern uint8_t g_SupportSeparate8bitStencil;
extern uint8_t g_SupportAniso;
extern uint8_t g_SupportHalfFloatSurfs;
extern uint8_t g_SupportSubFourChannelHalfFloatSurfs;
extern uint8_t g_SupportFloatSurfs;
extern uint8_t g_SupportSubFourChannelFloatSurfs;
extern uint8_t g_SupportSubFourChannelIntSurfs;
extern uint8_t g_HalfFloatSurfsUseSizedFormats;
extern uint8_t g_FloatSurfsUseSizedFormats;
extern uint8_t g_IntSurfsUseSizedFormats;
extern int32_t MAX_TEXTURE_SIZE;
extern int32_t g_MaxAniso;
extern float g_MaxLODBias;

// The parsed OpenGL version (1.0 until parsed) and the shading-language version text.
extern int32_t g_GLVersionMajor;
extern int32_t g_GLVersionMinor;
extern char* g_GLSLVersionString;

// Device state.
extern uint8_t g_KeepAspectRatio;
extern int32_t begin_end;     // 1 between scene begin and scene end
extern int32_t g_SceneBegin;  // scenes begun
extern int32_t old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h;
struct GLScissorRect {
    int x, y, w, h;
};
extern GLScissorRect g_scissorRect;
// 1 while drawing into the window, -1 while a surface is the target.
extern int32_t g_RenderTargetActive;
// g_DisplayWidth/Height (the view's size), g_DeviceWidth/Height (the
// drawable) and g_CurrFBOWidth/Height (the current render target) are the
// window's and the target stack's; the device sets them when it opens.
extern uint8_t g_Sync;              // wait for vertical blank
extern int32_t g_MultisampleAvail;  // antialiasing levels offered (none here)

// Prints "OpenGL Error Check: %s: 0x%04X\n" when OpenGL reports an error.
void GLErrorCheck(const char* label);
// Prints "OpenGL Error: %s  -  0x%04X\n" when OpenGL reports an error.
void GLError(const char* label);

// Whole-word search: a hit counts only when the next character is not a
// letter, digit or underscore.
bool HasExtension(const char* extensions, const char* name);
// Parses "major.minor" from the first digits of the text into the version
// globals and prints the outcome; true when both numbers were found.
bool ParseVersionString(const char* text);
// True when the parsed version is at least major.minor.
bool CheckGLVersion(int major, int minor);
// The capability probe, from OpenGL's own strings.
void GetOpenGLInfo();
// The probe from given strings (null extensions: none; null shading version:
// missing): how the tests feed it the strings of an OpenGL 2.1 driver.
void GetOpenGLInfoFrom(const char* version, const char* vendor, const char* glslVersion, const char* extensions,
                       int maxTextureSize);

class CDS_Map;
// The graphics information entries ("GL_VERSION", ...) added to a map; nothing for null.
void AddGraphicsInfo(CDS_Map* map);

// The capability flags, version and device state back at their start values (tests).
void GLDevice_ResetForTest();

// The device objects of the window: created when it opens, released at shut-down.
void InitOGLResources();
void InvalidateOGLResources();
void DeleteOGLResources();
// Shut-down of the display module: InvalidateOGLResources, then DeleteOGLResources.
void FINALIZE_Graphics_Display();
// Antialiasing levels the device offers (display_aa).
int GR_D3D_Get_AA_Levels();

namespace Graphics {

// Prepares the current context's fixed state, probes it and makes the device
// objects; installs the OpenGL device. Returns true.
bool OpenWindow(void* view, int width, int height, int flags);
void Init();
void SceneBegin();
void SceneEnd();
bool Flip();
// Viewport and matching scissor, in top-down coordinates of the current target.
void SetViewPort(int x, int y, int w, int h);
void ScissorRect(int x, int y, int w, int h);
void SetVSync(bool on);
bool GraphicsReset();
bool ShadersSupported();
bool PickResolution(int, int);
int CheckDoFrameFirst();
int64_t GetTimerFreq();
int64_t GetTimer();
void SetMultiSample(int);
void EndInit();
void UpdateWindowSize();
void Quit();

}  // namespace Graphics

int Graphics_DisplayWidth();
int Graphics_DisplayHeight();

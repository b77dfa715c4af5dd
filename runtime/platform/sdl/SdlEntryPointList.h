// Every SDL function the programs and their tests call, one name each: the
// list the entry points (SdlEntryPoints.cpp) and the loader
// (SdlLibrary.cpp) are made from. A name missing here is an undefined
// symbol when a program links, so the list cannot fall behind the code; a
// name here that libSDL2 lacks ends the program when the library is loaded.
//
// KESTOVA_SDL_ENTRY_POINTS(X) expands X(name) for each name, in a fixed
// order. Names only: no signature is restated, so a variadic function
// passes through as any other.
#pragma once

// What the entry points' resolver calls (SdlLibrary.cpp): returns once every
// slot holds the library's function.
extern "C" void KestovaSdl_Resolve() noexcept;

// clang-format off
#define KESTOVA_SDL_ENTRY_POINTS(X) \
    X(SDL_AddEventWatch) \
    X(SDL_CaptureMouse) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateSystemCursor) \
    X(SDL_CreateWindow) \
    X(SDL_Delay) \
    X(SDL_DestroyWindow) \
    X(SDL_FlushEvents) \
    X(SDL_FreeCursor) \
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_GetCurrentContext) \
    X(SDL_GL_GetDrawableSize) \
    X(SDL_GL_GetProcAddress) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_ResetAttributes) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_SetSwapInterval) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GameControllerClose) \
    X(SDL_GameControllerGetAttached) \
    X(SDL_GameControllerGetAxis) \
    X(SDL_GameControllerGetButton) \
    X(SDL_GameControllerGetJoystick) \
    X(SDL_GameControllerHasAxis) \
    X(SDL_GameControllerHasButton) \
    X(SDL_GameControllerName) \
    X(SDL_GameControllerOpen) \
    X(SDL_GameControllerUpdate) \
    X(SDL_GetAudioDeviceName) \
    X(SDL_GetAudioDeviceStatus) \
    X(SDL_GetClipboardText) \
    X(SDL_GetCurrentDisplayMode) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDefaultAudioInfo) \
    X(SDL_GetDisplayBounds) \
    X(SDL_GetDisplayDPI) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetGlobalMouseState) \
    X(SDL_GetKeyboardFocus) \
    X(SDL_GetModState) \
    X(SDL_GetMouseFocus) \
    X(SDL_GetMouseState) \
    X(SDL_GetNumAudioDevices) \
    X(SDL_GetNumVideoDisplays) \
    X(SDL_GetPerformanceCounter) \
    X(SDL_GetPerformanceFrequency) \
    X(SDL_GetWindowBordersSize) \
    X(SDL_GetWindowDisplayIndex) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowID) \
    X(SDL_GetWindowMaximumSize) \
    X(SDL_GetWindowMinimumSize) \
    X(SDL_GetWindowPosition) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowTitle) \
    X(SDL_GetWindowWMInfo) \
    X(SDL_HasClipboardText) \
    X(SDL_HideWindow) \
    X(SDL_InitSubSystem) \
    X(SDL_IsGameController) \
    X(SDL_JoystickAttachVirtualEx) \
    X(SDL_JoystickClose) \
    X(SDL_JoystickDetachVirtual) \
    X(SDL_JoystickFromInstanceID) \
    X(SDL_JoystickGetAttached) \
    X(SDL_JoystickGetDeviceInstanceID) \
    X(SDL_JoystickGetHat) \
    X(SDL_JoystickIsVirtual) \
    X(SDL_JoystickNameForIndex) \
    X(SDL_JoystickNumHats) \
    X(SDL_JoystickOpen) \
    X(SDL_JoystickSetVirtualAxis) \
    X(SDL_JoystickSetVirtualButton) \
    X(SDL_JoystickSetVirtualHat) \
    X(SDL_MinimizeWindow) \
    X(SDL_NumJoysticks) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_PumpEvents) \
    X(SDL_PushEvent) \
    X(SDL_QuitSubSystem) \
    X(SDL_RaiseWindow) \
    X(SDL_RestoreWindow) \
    X(SDL_SetClipboardText) \
    X(SDL_SetCursor) \
    X(SDL_SetHint) \
    X(SDL_SetModState) \
    X(SDL_SetWindowBordered) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowMaximumSize) \
    X(SDL_SetWindowMinimumSize) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowResizable) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) \
    X(SDL_ShowMessageBox) \
    X(SDL_ShowSimpleMessageBox) \
    X(SDL_ShowWindow) \
    X(SDL_WarpMouseGlobal) \
    X(SDL_WarpMouseInWindow) \
    X(SDL_WasInit) \
    X(SDL_free) \
    X(SDL_memset) \
    X(SDL_snprintf)
// clang-format on

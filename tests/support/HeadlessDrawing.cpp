/*
 * Keeps one OpenGL context for a whole suite and builds the graphics layer on it afresh for each
 * test. OpenContext stores the context in static state, Start resets the layers and opens the
 * window on it, and Stop unwinds them in reverse while the context stays for the next test.
 * CloseContext ends the suite. The drawing-layer and view helpers also serve fixtures that have
 * their own window.
 */
#include "tests/support/HeadlessDrawing.h"

#include "runtime/data/GameHeader.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/platform/window/GLContext.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/core/TestEnvironment.h"

void HeadlessDrawing::OpenContext(int width, int height) {
    // Steady timing on shared machines; a value already set wins.
    if (!test_env::Get("LP_NUM_THREADS")) test_env::Set("LP_NUM_THREADS", "2");
    // The static pointer takes ownership here and CloseContext deletes it. On failure it stays
    // null and s_whyNot carries the reason.
    s_context = HeadlessGLContext::Create(width, height, &s_whyNot).release();
}

void HeadlessDrawing::CloseContext() {
    // The GL objects can only be dropped while their context is current, so this comes before the
    // delete.
    if (s_context && s_context->MakeCurrent()) InvalidateOGLResources();
    Graphics_SetContext(nullptr);
    delete s_context;
    s_context = nullptr;
}

bool HeadlessDrawing::Start(int width, int height) {
    ResetGraphicsForTest();
    GLDevice_ResetForTest();
    GLStates_ResetForTest();
    Transform3D_ResetForTest();
    // The matrix set ids start again: no program may take its matrices as received.
    for (int i = 0; i < g_Shaders.count; ++i) g_Shaders.entries[i]->m_MatrixSetID = -1;
    // The context has to be in place before OpenWindow, which is given no window handle of its
    // own.
    Graphics_SetContext(s_context);
    if (!Graphics::OpenWindow(nullptr, width, height, 0)) return false;
    Graphics::Init();
    // Marking everything dirty makes the flush send each state, not just those that differ from
    // the last test's.
    g_States.MarkAllDirty();
    g_States.Flush();
    RenderTargets_ResetForTest();
    StartDrawingLayer();
    Surfaces_ResetForTest();
    g_DeviceWidth = g_DisplayWidth = g_ApplicationWidth = width;
    g_DeviceHeight = g_DisplayHeight = g_ApplicationHeight = height;
    Graphics::SetViewPort(0, 0, width, height);
    SetViews(width, height);
    return true;
}

void HeadlessDrawing::StartDrawingLayer() {
    DrawSetup_ResetForTest();
    GR_Texture_Init();
    _CreateBlankTexture();
    INITIALIZE_Graphics_Draw();
}

void HeadlessDrawing::SetViews(int width, int height) {
    GR_D3D_Set_View_Port(0, 0, width, height);
    GR_D3D_Set_View_Area(0, 0, float(width), float(height), 0);
}

void HeadlessDrawing::StopSurfacesAndTargets() {
    Surfaces_ResetForTest();
    Graphics::ResetVBuffers();
    while (countRenderBufferStack() > 0) Graphics::RestoreRenderTarget();
    RenderTargets_ResetForTest();
    GR_Texture_End();
    DrawSetup_ResetForTest();
}

void HeadlessDrawing::StopDrawingLayer() {
    Graphics::ResetVBuffers();
    GR_Texture_End();
    DrawSetup_ResetForTest();
}

void HeadlessDrawing::Stop() {
    if (s_context) {
        StopSurfacesAndTargets();
        // The device goes only after surfaces, targets and textures, whose release may still need
        // it.
        Graphics_SetDevice(nullptr);
        GLStates_ResetForTest();
        Transform3D_ResetForTest();
        GLDevice_ResetForTest();
    }
    // Outside the check because TearDown also runs for a test skipped for want of a context.
    g_AppSurfaceEnabled = g_bUsingAppSurface = 0;
    GR_Window_Set_Color(0);
}

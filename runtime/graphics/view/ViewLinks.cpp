// The window's view and its panels as the platform's window asks for them.
#include "runtime/graphics/view/ViewLinks.h"

#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/graphics/view/OpenGLView.h"
#include "runtime/graphics/view/PanelDrawing.h"
#include "runtime/platform/window/WindowView.h"

namespace {

void OpenView(double width, double height, GLContextMaker maker) {
    // The global is set before initWithFrame runs, so whatever that call reaches through g_pGLView
    // finds the new view. CloseView has to come before another open, because the pointer is simply
    // overwritten.
    g_pGLView = new ZVGLView();
    g_pGLView->initWithFrame({0, 0, width, height}, maker);
}

void CloseView() {
    // The view removes its context from the back end before it goes.
    delete g_pGLView;
    // Null is what the other hooks test, so an event, resize or mouse update arriving after the
    // close does nothing. Closing twice is harmless too, as deleting null has no effect.
    g_pGLView = nullptr;
}

bool ViewEvent(const SDL_Event& event) { return g_pGLView && g_pGLView->handleEvent(event); }

void SetViewFrame(double width, double height) {
    if (!g_pGLView) return;
    // reshape takes no size of its own, so the new frame is stored first.
    g_pGLView->setFrame({0, 0, width, height});
    g_pGLView->reshape();
}

void SetRenderSize(double width, double height) {
    if (g_pGLView) g_pGLView->setRenderSize(width, height);
}

void UpdateMousePos(double x, double y) {
    if (g_pGLView) g_pGLView->updateMousePos(x, y);
}

// glGetString needs a current context and gives null on an error, which is passed on as it is.
const char* ContextString(unsigned name) { return reinterpret_cast<const char*>(glGetString(GLenum(name))); }

}  // namespace

void View_Link() {
    WindowViewHooks hooks;
    hooks.open = OpenView;
    hooks.close = CloseView;
    hooks.handleEvent = ViewEvent;
    hooks.setFrame = SetViewFrame;
    hooks.setRenderSize = SetRenderSize;
    hooks.updateMousePos = UpdateMousePos;
    hooks.setWaitForVBlank = setWaitForVBlank;
    hooks.present = OpenGLView_Present;
    hooks.noteOutsideWork = GLCommandLog::NoteOutsideWork;
    hooks.glString = ContextString;
    hooks.panelEvent = PanelOverlay_HandleEvent;
    hooks.panelShutdown = PanelOverlay_Shutdown;
    hooks.panelModalTurn = PanelOverlay_ModalTurn;
    hooks.panelRunModal = PanelOverlay_RunModal;
    Window_SetViewHooks(hooks);
}

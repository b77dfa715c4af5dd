/*
 * Holds one pointer to the installed context; replacing it never deletes the old one.
 */
#include "runtime/platform/window/GLContext.h"

namespace {
GLContext* s_pContext = nullptr;
}  // namespace

GLContext* Graphics_GetContext() { return s_pContext; }

GLContext* Graphics_SetContext(GLContext* context) {
    GLContext* old = s_pContext;
    s_pContext = context;
    return old;
}

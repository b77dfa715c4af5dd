# The view's tests draw on Mesa's llvmpipe through a surfaceless EGL context.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::EGL OpenGL::OpenGL)

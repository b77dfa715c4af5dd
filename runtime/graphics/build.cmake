# PNG writing (screenshots, surfaces and sprites saved as PNG) and reading use libpng.
find_package(PNG REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PNG::PNG)
# The OpenGL back end: GL through the vendor-neutral dispatch (libglvnd's
# libOpenGL), and EGL for the headless context.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC OpenGL::OpenGL OpenGL::EGL)

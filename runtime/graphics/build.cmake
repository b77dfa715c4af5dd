# PNG writing (screenshots, surfaces and sprites saved as PNG) and reading use libpng.
find_package(PNG REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PNG::PNG)
# The OpenGL back end: GL through the vendor-neutral dispatch (libglvnd's
# libOpenGL), and EGL for the headless context.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC OpenGL::OpenGL OpenGL::EGL)
# Image readers: JPEG (libjpeg-turbo's libjpeg 6.2 interface), GIF (giflib 5)
# and the bzip2-compressed form of the engine's own image format.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(BZip2 REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC JPEG::JPEG GIF::GIF BZip2::BZip2)
# The bundle's "ZVMacUseRetina": the window's view draws in backing
# (high-resolution) pixels.
option(KESTOVA_USE_RETINA "The window's view draws in backing pixels on high-resolution displays" OFF)
if(KESTOVA_USE_RETINA)
  target_compile_definitions(${KESTOVA_LIBRARY} PRIVATE KESTOVA_USE_RETINA=1)
endif()
# The platform's own panels (text entry, login, file panels, download) are
# drawn over the window's view with Dear ImGui and its SDL2 and OpenGL 2 back ends.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PkgConfig::IMGUI)

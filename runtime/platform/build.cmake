# The HTTP client (libcurl's multi interface) and the window and its events
# (SDL2). The client's worker opens libcurl when it starts
# (http/CurlLibrary.*), and libSDL2 is opened at the first SDL call
# (sdl/SdlLibrary.*): only their headers are used here. Every program
# built on the runtime calls SDL through the entry points sdl/ defines, so
# none links libSDL2.
find_package(CURL REQUIRED)
find_package(SDL2 REQUIRED)
target_include_directories(${KESTOVA_LIBRARY} SYSTEM PRIVATE ${CURL_INCLUDE_DIRS})
target_include_directories(${KESTOVA_LIBRARY} SYSTEM
                           PUBLIC $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
# The window's view draws its frame bracket and splash through OpenGL (libglvnd).
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC OpenGL::OpenGL)
# The bundle's "ZVMacUseRetina": the view draws in backing (high-resolution) pixels.
option(KESTOVA_USE_RETINA "The window's view draws in backing pixels on high-resolution displays" OFF)
if(KESTOVA_USE_RETINA)
  target_compile_definitions(${KESTOVA_LIBRARY} PRIVATE KESTOVA_USE_RETINA=1)
endif()
# The platform's own panels (text entry, login, file panels, download) are
# drawn in the window with Dear ImGui and its SDL2 and OpenGL 2 back ends.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PkgConfig::IMGUI)
# Sockets: TLS for secure WebSocket connections and the random keys and masks (OpenSSL 3).
find_package(OpenSSL REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC OpenSSL::SSL OpenSSL::Crypto)
# Video playback: GStreamer's playbin decodes, an app sink hands over the
# frames, the video library describes them. Its libraries are opened when the
# first video plays (media/GStreamerLibrary.*): only their headers are used here.
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0)
target_include_directories(${KESTOVA_LIBRARY} SYSTEM PRIVATE ${GSTREAMER_INCLUDE_DIRS})
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC ${CMAKE_DL_LIBS})

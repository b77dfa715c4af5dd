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
find_package(PkgConfig REQUIRED)
# Sockets: TLS for secure WebSocket connections and the random keys and masks (OpenSSL 3).
find_package(OpenSSL REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC OpenSSL::SSL OpenSSL::Crypto)
# Video playback: GStreamer's playbin decodes, an app sink hands over the
# frames, the video library describes them. Its libraries are opened when the
# first video plays (media/GStreamerLibrary.*): only their headers are used here.
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0)
target_include_directories(${KESTOVA_LIBRARY} SYSTEM PRIVATE ${GSTREAMER_INCLUDE_DIRS})
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC ${CMAKE_DL_LIBS})
# The X connection's probe and the box copy include the X headers, whose
# names (None, Bool) would reach the sources batched after them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/window/XEventProbe.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/window/BoxPresent.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

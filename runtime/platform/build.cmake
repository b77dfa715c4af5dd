# The HTTP client (libcurl's multi interface) and the window and its events (SDL2).
find_package(CURL REQUIRED)
find_package(SDL2 REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC CURL::libcurl SDL2::SDL2)
# The window's view draws its frame bracket and splash through OpenGL (libglvnd).
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC OpenGL::OpenGL)

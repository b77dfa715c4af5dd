# PNG writing (screenshots, surfaces and sprites saved as PNG) and reading use libpng.
find_package(PNG REQUIRED)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC PNG::PNG)
# OpenGL through libglvnd (the framebuffer stack binds through it).
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${KESTOVA_LIBRARY} PUBLIC OpenGL::OpenGL)

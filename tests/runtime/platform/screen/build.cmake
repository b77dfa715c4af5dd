# These tests open a real window: they run on an X server of their own
# (scripts/xvfb-exec) when it is installed, and skip without a display otherwise.
find_program(KESTOVA_XVFB Xvfb)
if(KESTOVA_XVFB)
  set_property(TARGET ${KESTOVA_TEST_TARGET} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/xvfb-exec)
endif()
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL)

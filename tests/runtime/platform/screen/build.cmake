# These tests open a real window: they run on an X server of their own
# (xvfb-run) when it is installed, and skip without a display otherwise.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  set_property(TARGET ${KESTOVA_TEST_TARGET} PROPERTY CROSSCOMPILING_EMULATOR ${XVFB_RUN} -a -s "-screen 0 1280x1024x24")
endif()
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL)

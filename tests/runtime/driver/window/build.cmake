# The runner with a real window: run on an X server of their own (xvfb-run)
# when it is installed, skipped without a display otherwise.
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  set_property(TARGET ${KESTOVA_TEST_TARGET} PROPERTY CROSSCOMPILING_EMULATOR ${XVFB_RUN} -a -s "-screen 0 1280x1024x24")
endif()
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL)
# The screenshot is taken from the X server itself.
find_package(X11 REQUIRED)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE X11::X11)

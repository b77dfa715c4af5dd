# The drawing built-ins read the headless OpenGL context back directly.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)

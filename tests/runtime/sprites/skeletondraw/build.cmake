# The skeleton drawing tests read OpenGL back directly.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)

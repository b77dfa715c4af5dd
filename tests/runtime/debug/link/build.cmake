# The image command reads textures back from the headless context.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
# The packet fuzz target's seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/dbglink/FuzzDbgLink.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_DBGLINK_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/dbglink/corpus")

# The real decoder's tests run frames of a small game (the platform tests'
# asynchronous-event fixture), make their clips with GStreamer, and read the
# video's surface back from a headless OpenGL context.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/platform/AsyncFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
# The clips are made with GStreamer linked directly (the runtime opens it at run time).
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE PkgConfig::GSTREAMER)

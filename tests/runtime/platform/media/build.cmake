# The real decoder's tests run frames of a small game (the platform tests'
# asynchronous-event fixture), make their clips with GStreamer, and read the
# video's surface back from a headless OpenGL context.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/platform/AsyncFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
# The clips are made with GStreamer linked directly (the runtime opens it at run time).
# Its headers and libraries only: its compile flags (-pthread) would differ from
# the precompiled header every test program shares, which GCC then refuses.
get_target_property(gstreamer_includes PkgConfig::GSTREAMER INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(gstreamer_libraries PkgConfig::GSTREAMER INTERFACE_LINK_LIBRARIES)
target_include_directories(${KESTOVA_TEST_TARGET} SYSTEM PRIVATE ${gstreamer_includes})
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE ${gstreamer_libraries})

target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)
# The debug-drawing frame is drawn on the headless context and read back.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)

# The world tests' compiled application and data files, and the tests that
# draw read OpenGL back directly.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)

include(${CMAKE_SOURCE_DIR}/tests/runtime/builtins/common.cmake)
# The drawing and texture built-ins draw on a headless OpenGL context and read
# it back directly.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)

# The texture built-ins upload and release pages on a headless context.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL kestova_gamedata)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)

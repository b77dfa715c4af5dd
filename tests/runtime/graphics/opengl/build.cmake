# The tests that draw read OpenGL back directly.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
# Encoded images for the texture tests.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)

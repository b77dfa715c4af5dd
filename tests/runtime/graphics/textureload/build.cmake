# The loads create and upload textures on a headless context.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL kestova_gamedata)
# Encoded images for the page files.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)

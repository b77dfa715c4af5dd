# The vector drawing tests read OpenGL back directly (colour and stencil),
# and write their sprites with the data-file writer's payload encoders.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL kestova_gamedata)
# Embedded bitmaps are encoded with the image tests' own encoders.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/graphics/images/ImageFixtures.cpp)

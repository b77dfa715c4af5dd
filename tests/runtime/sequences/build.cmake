# The room-drawing fixture with the world tests' compiled application, and the
# tests that read what sequences draw back from OpenGL.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/runtime/layers/draw/DrawFixture.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/runtime/sprites/SpriteFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)

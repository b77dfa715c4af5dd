# The shape textures and particles are drawn on the headless context and read
# back; the frame test draws a whole room with the room-drawing fixture.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/runtime/layers/draw/DrawFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)

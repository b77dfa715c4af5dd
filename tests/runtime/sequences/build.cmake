# The room-drawing fixture with the world tests' compiled application, and the
# tests that read what sequences draw back from OpenGL.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/runtime/layers/draw/DrawFixture.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/runtime/sprites/SpriteFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenGL::OpenGL OpenGL::EGL)
# The audio track bus tests run over the sound interface's fixture of the audio tests.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/runtime/audio/AudioFixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/runtime/audio/CoreFixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/runtime/audio/FakeCapture.cpp
  ${PROJECT_SOURCE_DIR}/tests/runtime/audio/InterfaceFixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/runtime/audio/ManualDevice.cpp
  ${PROJECT_SOURCE_DIR}/tests/runtime/audio/SoundFiles.cpp)
add_dependencies(${KESTOVA_TEST_TARGET} oggsine)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_OGGSINE="$<TARGET_FILE:oggsine>")

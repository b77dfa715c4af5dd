include(${CMAKE_SOURCE_DIR}/tests/runtime/builtins/common.cmake)
# The sound built-ins run over the sound interface's fixture of the audio tests.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/runtime/audio/AudioFixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/runtime/audio/CoreFixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/runtime/audio/FakeCapture.cpp
  ${CMAKE_SOURCE_DIR}/tests/runtime/audio/InterfaceFixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/runtime/audio/ManualDevice.cpp
  ${CMAKE_SOURCE_DIR}/tests/runtime/audio/SoundFiles.cpp)
add_dependencies(${KESTOVA_TEST_TARGET} oggsine)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_OGGSINE="$<TARGET_FILE:oggsine>")

# Stand-in support libraries the back end loads: one with every entry point,
# one without its quit entry point, each in a folder of its own.
add_library(fake_gamepad_full SHARED ${KESTOVA_TEST_DIR}/fixture/fake_gamepad_lib.c)
set_target_properties(fake_gamepad_full PROPERTIES OUTPUT_NAME ZuvoGamepad LIBRARY_OUTPUT_DIRECTORY
                                                   ${CMAKE_BINARY_DIR}/fake_gamepad/full)
add_library(fake_gamepad_partial SHARED ${KESTOVA_TEST_DIR}/fixture/fake_gamepad_lib.c)
target_compile_definitions(fake_gamepad_partial PRIVATE FAKE_GAMEPAD_NO_QUIT=1)
set_target_properties(fake_gamepad_partial PROPERTIES OUTPUT_NAME ZuvoGamepad LIBRARY_OUTPUT_DIRECTORY
                                                      ${CMAKE_BINARY_DIR}/fake_gamepad/partial)
add_dependencies(${KESTOVA_TEST_TARGET} fake_gamepad_full fake_gamepad_partial)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_FAKE_GAMEPAD_DIR="${CMAKE_BINARY_DIR}/fake_gamepad/")
# The mapping string fuzz target's corpus runs as a test here.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/gamepad/FuzzGamepad.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_GAMEPAD_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/gamepad/corpus")

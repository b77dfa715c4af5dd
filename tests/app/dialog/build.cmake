# The dialog window and the controls of every dialog in running programs (the
# harness): sizes, placing, the opening requests, pointer drags and the
# controls each dialog starts with.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program()
add_dependencies(${KESTOVA_TEST_TARGET} tovarin-server)
# The fit test keeps the frames it draws in the build tree.
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_FIT_FRAMES_DIR="${CMAKE_BINARY_DIR}/fit-frames")

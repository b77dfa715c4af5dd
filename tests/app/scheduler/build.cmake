# The scheduler's scripts in running programs (the harness).
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program()
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                                          TOVARIN_REPLAN_RECORDED="${PROJECT_SOURCE_DIR}/tests/app/scheduler/recorded")
# The recorded plans are compressed.
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE PkgConfig::ZLIB)

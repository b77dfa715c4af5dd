
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program()

# The generator's sequence numbering, smart codes, type editor, preview list with its drawing and generation in running programs (the harness).
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program()

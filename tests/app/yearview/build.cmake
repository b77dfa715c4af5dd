# The year view (its fill pass, state, input and drawing) and printing, in
# running programs (the harness).
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(LAYOUT)

# The controls in running programs (the harness): gestures, hit tests, the push button,
# check boxes, check-box rows and radio groups.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program()

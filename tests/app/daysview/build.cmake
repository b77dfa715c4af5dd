# The days view's controller, header, room layouts and layout passes and the month view's chips,
# in running programs (the harness); the window's size stubbed where a test resizes it.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(LAYOUT)

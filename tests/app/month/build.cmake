# The month view's controller, day window, calendar event spans and their rows,
# course chips, layout pass and drawing, in
# running programs (the harness).
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(LAYOUT SCHEDULER)

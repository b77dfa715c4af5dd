# The days view's calendar event boxes (hover, click, drag and painting) in running
# programs (the harness).
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(LAYOUT SCHEDULER)

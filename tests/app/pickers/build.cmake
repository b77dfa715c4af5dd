# The message windows, the date picker and the question's actions in running
# programs (the harness), some against the real web service, started as the
# server tests start it.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(SERVICE)

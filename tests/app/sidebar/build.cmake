# The calendar records, the event store and the sidebar (rows, input,
# drawing, row settings) in running programs (the harness); the deletion of
# an imported calendar also against the real web service, started as the
# server tests start it.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(SERVICE)

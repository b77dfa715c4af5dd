# The course editor: its working copy, Step, row activation and item editing,
# the view tabs and the course room's pages in running programs (the harness),
# the library request against the real web service.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program()
add_dependencies(${KESTOVA_TEST_TARGET} tovarin-server)

# The dashboard screen in running programs (the harness): its controller,
# view switch, room layout, header drawing and course colours, one of them
# against the real web service, started as the server tests start it; and
# the schedule view's day data from the calendar fixtures in ics/.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(LAYOUT SERVICE)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_DASHBOARD_ICS="${PROJECT_SOURCE_DIR}/tests/app/dashboard/ics/")

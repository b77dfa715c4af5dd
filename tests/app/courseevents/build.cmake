# The course events in running programs (the harness): the course-work task
# checklist and the course event details panel in the month, days and
# catch-up rooms; the course library (the table's data, search, sorting,
# picking and drawing, the course preview and the import) and sharing with
# students (a course pushed into a student's folder, the share list's rows
# and its picture), with the main roads against the real web service,
# started as the server tests start it.
include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program(LAYOUT SCHEDULER SERVICE)

# The course events in running programs (the harness): the course-work task
# checklist and the course event details panel in the month, days and
# catch-up rooms; the course library (the table's data, search, sorting,
# picking and drawing, the course preview and the import) and sharing with
# students (a course pushed into a student's folder, the share list's rows
# and its picture), with the main roads against the real web service,
# started as the server tests start it.
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVARIN_COURSEEVENTS_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/scripts/ScriptCalls.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/layout/Stubs.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/scheduler/SchedulerScene.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/server/ServerProcess.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json
                                                     tovarin_server_lib PkgConfig::TOVARIN_COURSEEVENTS_HTTPLIB)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata tovarin-server)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>")

# The dashboard screen in running programs (the harness): its controller,
# view switch, room layout, header drawing and course colours, one of them
# against the real web service, started as the server tests start it; and
# the schedule view's day data from the calendar fixtures in ics/.
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVARIN_DASHBOARD_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/scripts/ScriptCalls.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/layout/Stubs.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/server/ServerProcess.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json
                                                     tovarin_server_lib PkgConfig::TOVARIN_DASHBOARD_HTTPLIB)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata tovarin-server)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>"
                                                          TOVARIN_DASHBOARD_ICS="${PROJECT_SOURCE_DIR}/tests/app/dashboard/ics/")

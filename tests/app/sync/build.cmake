# The upload queue, the sync stamps, the stamp rewrite and the reply event in running programs
# (the harness), some against the real web service, started as the server
# tests start it.
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVARIN_SYNC_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/scripts/ScriptCalls.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/server/ServerProcess.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json
                                                     tovarin_server_lib PkgConfig::TOVARIN_SYNC_HTTPLIB)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata tovarin-server)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>")
# The calendar reader's fuzz target: its seed corpus runs as a test here.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/ical/FuzzIcal.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_ICAL_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/ical/corpus")
# The independent check of the calendar reader writes its files with this script.
target_compile_definitions(${KESTOVA_TEST_TARGET}
                           PRIVATE TOVARIN_ICAL_EXPORTS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/app/sync/make_exported_calendars.py")

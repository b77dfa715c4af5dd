# What a test program of the app needs to run the program in the harness:
# the harness and the script calls, the app and its stores linked, the game
# data built first. A folder's build.cmake includes this file, calls
# tovarin_harness_program() with what its tests use besides, and adds what
# is its own.
#   LAYOUT     the window's size stubbed (tests that resize or lay out)
#   SCHEDULER  the scheduler's scene
#   SERVICE    the service: its process and library, an HTTP client, and the
#              service program's path as TOVARIN_SERVER_EXE
find_package(nlohmann_json 3 REQUIRED)

function(tovarin_harness_program)
  cmake_parse_arguments(PARSE_ARGV 0 arg "LAYOUT;SCHEDULER;SERVICE" "" "")
  set(tests ${PROJECT_SOURCE_DIR}/tests)
  set(sources ${tests}/app/harness/Harness.cpp ${tests}/app/core/scripts/ScriptCalls.cpp)
  set(libraries tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json)
  set(programs tovarin_gamedata)
  if(arg_LAYOUT)
    list(APPEND sources ${tests}/app/core/layout/Stubs.cpp)
  endif()
  if(arg_SCHEDULER)
    list(APPEND sources ${tests}/app/scheduler/SchedulerScene.cpp)
  endif()
  if(arg_SERVICE)
    # One imported client target per program: the programs share a directory.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${KESTOVA_TEST_TARGET}_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    list(APPEND sources ${tests}/server/ServerProcess.cpp)
    list(APPEND libraries tovarin_server_lib PkgConfig::${KESTOVA_TEST_TARGET}_HTTPLIB)
    list(APPEND programs tovarin-server)
    target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>")
  endif()
  target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${sources})
  target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE ${libraries})
  add_dependencies(${KESTOVA_TEST_TARGET} ${programs})
endfunction()

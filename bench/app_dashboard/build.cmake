# The dashboard screen inside a loaded Tovarin: the harness starts it on its
# packed file from the build folder, with a save area of its own. The
# marking view's click runs against a tovarin-server the benchmark starts on
# 127.0.0.1 (the build's), its class made there through an HTTP client of
# another library (cpp-httplib), as the service's tests speak to it.
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVARIN_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp ${PROJECT_SOURCE_DIR}/tests/support/core/TestEnvironment.cpp)
target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json
                      PkgConfig::TOVARIN_BENCH_HTTPLIB)
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE TOVARIN_BUILD_DIR="${CMAKE_BINARY_DIR}"
                           TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>")
add_dependencies(${KESTOVA_BENCH_TARGET} tovarin_gamedata tovarin-server)

# The texts and the upload queue's drain, some against a tovarin-server the
# benchmark starts on 127.0.0.1 (the build's own).
find_package(nlohmann_json 3 REQUIRED)
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp ${PROJECT_SOURCE_DIR}/tests/support/core/TestEnvironment.cpp)
target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json)
add_dependencies(${KESTOVA_BENCH_TARGET} tovarin_gamedata tovarin-server)
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>")

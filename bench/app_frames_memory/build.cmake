# Resident memory over frames in the running application: the harness starts
# Tovarin on its packed file from the build folder.
find_package(nlohmann_json 3 REQUIRED)
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp ${PROJECT_SOURCE_DIR}/tests/support/core/TestEnvironment.cpp)
target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE tovarin_app nlohmann_json::nlohmann_json)
target_compile_definitions(${KESTOVA_BENCH_TARGET} PRIVATE TOVARIN_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(${KESTOVA_BENCH_TARGET} tovarin_gamedata)

# The app test folders share the harness: add tests/app/harness/Harness.cpp
# (driver runs) or AppFixture.cpp (loads only) to their sources, as this does.
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app kestova_packer nlohmann_json::nlohmann_json)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata)

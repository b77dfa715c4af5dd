# The text scripts and widgets in running programs (the harness): colours, clipping, the text list,
# and the contrast of the texts of whole screens in both themes.
find_package(nlohmann_json 3 REQUIRED)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/scripts/ScriptCalls.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/layout/Stubs.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/scheduler/SchedulerScene.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata)

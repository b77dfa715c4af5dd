# The dialog window and the controls of every dialog in running programs (the
# harness): sizes, placing, the opening requests, pointer drags and the
# controls each dialog starts with.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/scripts/ScriptCalls.cpp)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app_storage tovarin_app nlohmann_json::nlohmann_json)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata tovarin-server)
# The fit test keeps the frames it draws in the build tree.
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_FIT_FRAMES_DIR="${CMAKE_BINARY_DIR}/fit-frames")

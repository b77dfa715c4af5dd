# The dialog window and the controls of every dialog in running programs (the
# harness): sizes, placing, the opening requests, pointer drags and the
# controls each dialog starts with.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/app/core/scripts/ScriptCalls.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app_storage tovarin_app)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata)

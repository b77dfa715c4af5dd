target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin)

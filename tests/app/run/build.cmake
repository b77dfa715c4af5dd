target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin_gamedata)
# The frame log test runs the program itself.
add_dependencies(${KESTOVA_TEST_TARGET} tovarin)

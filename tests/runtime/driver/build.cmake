target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)
# The program tests start the `kestova` program of the build.
add_dependencies(${KESTOVA_TEST_TARGET} kestova)

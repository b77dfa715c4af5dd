# The fixture library the native-call tests load, in a folder of its own that
# the tests use as the program's bundle.
add_library(tfix SHARED ${KESTOVA_TEST_DIR}/fixture/tfix.c)
set_target_properties(tfix PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tfix_bundle)
add_dependencies(${KESTOVA_TEST_TARGET} tfix)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_TFIX_DIR="${CMAKE_BINARY_DIR}/tfix_bundle/")
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)

target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
# The vector payload fuzz target's corpus runs as a test here.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/vector/FuzzVector.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_VECTOR_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/vector/corpus")

include(${CMAKE_SOURCE_DIR}/tests/runtime/builtins/common.cmake)
# The flex panels' JSON fuzz target's seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/flexjson/FuzzFlexJson.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_FLEXJSON_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/flexjson/corpus")

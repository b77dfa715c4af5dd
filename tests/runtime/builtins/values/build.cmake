include(${CMAKE_SOURCE_DIR}/tests/runtime/builtins/common.cmake)
# The JSON decoders' fuzz target: its seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/fuzz/json/FuzzJson.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_JSON_CORPUS="${CMAKE_SOURCE_DIR}/tools/fuzz/json/corpus")
# The sort's collection test runs in a started game.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/run/events/EventsFixture.cpp)
# A stored account file and the exact texts it has always encoded to.
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_JSON_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")

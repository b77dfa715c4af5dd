target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/fuzz/json/FuzzJson.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_JSON_CORPUS="${CMAKE_SOURCE_DIR}/tools/fuzz/json/corpus")

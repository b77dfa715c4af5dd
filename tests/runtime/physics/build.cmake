target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)

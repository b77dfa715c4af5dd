target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/runtime/sprites/SpriteFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)

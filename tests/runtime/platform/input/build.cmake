target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE SDL2::SDL2)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)

target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE SDL2::SDL2)

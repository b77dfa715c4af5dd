target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_shared)

target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app_storage)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_app)

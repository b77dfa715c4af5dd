# The requests' tests share the asynchronous-queue fixture with the platform's own tests.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/platform/AsyncFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)

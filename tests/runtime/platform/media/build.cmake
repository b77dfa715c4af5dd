# The real decoder's tests run frames of a small game (the platform tests'
# asynchronous-event fixture) and make their clips with GStreamer.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/platform/AsyncFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)

include(${CMAKE_SOURCE_DIR}/tests/runtime/builtins/common.cmake)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/run/events/EventsFixture.cpp)

# The UI layer tests: the world tests' compiled application and rooms, and
# the data-file writer for their "UILR" fixtures.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)

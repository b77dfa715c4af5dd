# The engine side of rollback: the world tests' fixture (objects and rooms
# loaded from written data files) and the fuzz target's reader, whose seed
# corpus runs as a test.
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp
                                              ${PROJECT_SOURCE_DIR}/tools/fuzz/rollback_state/FuzzRollbackState.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE
  KESTOVA_ROLLBACK_STATE_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/rollback_state/corpus")
# The online game's players meet through the test relay.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/rollback/relay/TestRelay.cpp)

# The saved-game tests start packed games through the event-loop tests' fixture.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/run/events/EventsFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)
# The saved-game fuzz target's corpus runs as a test here, in this folder's game.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/savegame/FuzzSaveGame.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_SAVEGAME_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/savegame/corpus")

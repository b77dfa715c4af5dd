target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/gamedata/FuzzGameData.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_FUZZ_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/gamedata/corpus")

target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/hiscore/FuzzHighScore.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_HISCORE_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/hiscore/corpus")

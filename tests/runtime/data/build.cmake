target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/hiscore/FuzzHighScore.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_HISCORE_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/hiscore/corpus")
# The ini and buffer-reader fuzz targets' seed corpora run as tests.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/ini/FuzzIni.cpp
                                              ${PROJECT_SOURCE_DIR}/tools/fuzz/inflate/FuzzInflate.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_INI_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/ini/corpus"
                                                          KESTOVA_INFLATE_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/inflate/corpus")

include(${PROJECT_SOURCE_DIR}/tests/app/harness/HarnessProgram.cmake)
tovarin_harness_program()
# The stored-file readers' fuzz target: its seed corpus runs as a test here.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/appfiles/FuzzAppFiles.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_APPFILES_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/appfiles/corpus")

# The skeleton fixtures, and the skeleton reader fuzz target's seeds run as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/skeleton/FuzzSkeleton.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE
  KESTOVA_SKELETON_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  KESTOVA_SKELETON_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/skeleton/corpus")

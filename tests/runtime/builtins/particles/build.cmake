include(${CMAKE_SOURCE_DIR}/tests/runtime/builtins/common.cmake)

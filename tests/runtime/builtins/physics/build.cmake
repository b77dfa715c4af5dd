include(${CMAKE_SOURCE_DIR}/tests/runtime/builtins/common.cmake)
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/runtime/physics/PhysicsTestWorld.cpp)

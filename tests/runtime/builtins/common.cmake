# What every test folder of the built-ins shares: the world and sprite
# fixtures, the shared calling helpers (tests/support/builtins), the data-file
# writer and packer, and the JSON decoders' fuzz target, whose seed corpus
# runs as a test. Each folder's build.cmake includes this file.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/runtime/world/WorldFixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/runtime/sprites/SpriteFixture.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/builtins/ArrayTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/builtins/AssetFixture.cpp)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE kestova_gamedata kestova_packer)

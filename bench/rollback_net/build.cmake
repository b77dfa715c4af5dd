# The relayed game plays through the tests' relay and toy game, whose checks
# report through GoogleTest.
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/rollback/ToyGame.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/runtime/rollback/relay/TestRelay.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/runtime/rollback/netplay/RelayedPlayer.cpp)
target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE GTest::gtest)

# The netplay library's tests: the shared rollback test support (toy game,
# listener, clock and log capture), the test relay the peer-to-peer backend
# plays through, and the library's own folder, whose includes a test reads.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/rollback/NetplayTestSupport.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/support/rollback/PeerEndpoint.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/support/rollback/ToyGame.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/runtime/rollback/relay/TestRelay.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE
  KESTOVA_NETPLAY_SOURCES="${PROJECT_SOURCE_DIR}/runtime/rollback/netplay")
# The peer and relay message fuzz target's seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/netplay/FuzzNetplay.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_NETPLAY_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/netplay/corpus")

# The netplay library's tests: the shared rollback test support (toy game,
# listener, clock and log capture), and the library's own folder, whose
# includes a test reads.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/rollback/NetplayTestSupport.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/support/rollback/PeerEndpoint.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/support/rollback/ToyGame.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE
  KESTOVA_NETPLAY_SOURCES="${PROJECT_SOURCE_DIR}/runtime/rollback/netplay")

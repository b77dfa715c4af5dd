# The relay protocol's tests and the test relay they talk to: the shared
# rollback test support (clock, log capture, peer endpoints).
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/rollback/NetplayTestSupport.cpp
                                              ${PROJECT_SOURCE_DIR}/tests/support/rollback/PeerEndpoint.cpp)

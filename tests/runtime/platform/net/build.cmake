# The sockets' tests: a test certificate authority and the certificates its
# TLS peers present (long-lived, made for these tests only).
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_NET_CERTS="${KESTOVA_TEST_DIR}/certs/")
find_package(OpenSSL REQUIRED)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
# The decoders' fuzz target: its seed corpus runs as a test.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/netframes/FuzzNetFrames.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE KESTOVA_NETFRAMES_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/netframes/corpus")

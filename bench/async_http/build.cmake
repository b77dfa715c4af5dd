# The loopback server the HTTP tests use.
target_sources(${KESTOVA_BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp)

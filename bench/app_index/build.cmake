target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE tovarin_app_storage)

target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE kestova_gamedata)

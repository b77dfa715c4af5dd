# The UI layer benchmark writes its "UILR" chunk with the data-file writer.
target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE kestova_gamedata)

# The socket's objects reach the buffers, the event queue and the views that
# call one another across the devices' layer: let the linker rescan them.
target_link_libraries(${KESTOVA_BENCH_TARGET} PRIVATE
  "$<LINK_GROUP:RESCAN,kestova_data,kestova_platform,kestova_graphics,kestova_sprites>")

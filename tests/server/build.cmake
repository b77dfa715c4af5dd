# The server tests run the real tovarin-server program and link its library
# for the protocol helpers and the text cipher.
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_server_lib)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin-server)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>")

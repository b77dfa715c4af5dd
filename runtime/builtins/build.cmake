# The `string` routine's source stays an object of its own (not in a unity
# batch): the compiled suite's benchmark takes it without the drawing
# built-ins a batch would bring, and with them the platform's libraries.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/values/CallString.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The object index stays an object of its own (not in a unity batch): the
# compiled suite's benchmark takes it and nothing else of the world.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/WorldIndex.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

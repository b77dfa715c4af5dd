# The library with thread-local storage that the leak check's test loads at
# run time; beside the test programs, where the test looks for it.
if(KESTOVA_SANITIZE MATCHES "address")
  add_library(kestova_tls_probe MODULE ${KESTOVA_TEST_DIR}/DynamicTlsProbe.c)
  set_target_properties(kestova_tls_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  add_dependencies(${KESTOVA_TEST_TARGET} kestova_tls_probe)
endif()

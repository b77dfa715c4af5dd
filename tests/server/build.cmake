# The server tests run the real tovarin-server program and link its library
# for the protocol helpers and the text cipher. They speak to it through a
# client of another HTTP library (cpp-httplib), so the server's HTTP is not
# checked only against itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVARIN_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(${KESTOVA_TEST_TARGET} PRIVATE tovarin_server_lib PkgConfig::TOVARIN_TEST_HTTPLIB)
add_dependencies(${KESTOVA_TEST_TARGET} tovarin-server)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_SERVER_EXE="$<TARGET_FILE:tovarin-server>")

# The same tests again against PostgreSQL ("server-pg/..."): one throw-away
# cluster for the run, started before and stopped after them by ctest's
# fixtures (the stop runs also when tests fail). When PostgreSQL cannot start,
# the start fails and every PostgreSQL test is reported as not run, a failure.
set(TOVARIN_PG_STATE ${PROJECT_BINARY_DIR}/tovarin-test-postgres.state)
add_test(NAME server-pg/cluster-start
  COMMAND bash ${KESTOVA_TEST_DIR}/postgres-cluster.sh start ${TOVARIN_PG_STATE})
add_test(NAME server-pg/cluster-stop
  COMMAND bash ${KESTOVA_TEST_DIR}/postgres-cluster.sh stop ${TOVARIN_PG_STATE})
set_tests_properties(server-pg/cluster-start PROPERTIES FIXTURES_SETUP tovarin_postgres LABELS server TIMEOUT 120)
set_tests_properties(server-pg/cluster-stop PROPERTIES FIXTURES_CLEANUP tovarin_postgres LABELS server TIMEOUT 120)
gtest_discover_tests(${KESTOVA_TEST_TARGET}
  DISCOVERY_MODE PRE_TEST
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  TEST_PREFIX "server-pg/"
  PROPERTIES LABELS server TIMEOUT 300
    ENVIRONMENT TOVARIN_TEST_PG_STATE=${TOVARIN_PG_STATE}
    FIXTURES_REQUIRED tovarin_postgres)

# The request-text and course-merge fuzz targets' seed corpora run as tests.
target_sources(${KESTOVA_TEST_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz/protocol/FuzzProtocol.cpp
                                              ${PROJECT_SOURCE_DIR}/tools/fuzz/course_merge/FuzzCourseMerge.cpp)
target_compile_definitions(${KESTOVA_TEST_TARGET} PRIVATE TOVARIN_PROTOCOL_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/protocol/corpus"
                                                          TOVARIN_COURSE_MERGE_CORPUS="${PROJECT_SOURCE_DIR}/tools/fuzz/course_merge/corpus")

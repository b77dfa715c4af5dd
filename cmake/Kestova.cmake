# Build conventions shared by every folder of the project.
#
# - Includes are written from the repository root: #include "runtime/core/values/RValue.h".
# - Each runtime folder is one static library kestova_<folder> made of every .cpp
#   in it (recursively) but the program entry points (*_main.cpp). An optional
#   <folder>/build.cmake adds packages to it.
# - Runtime libraries do not link one another: they call across subsystems freely,
#   and every program links them all, whole, through `kestova_runtime`.
# - Each leaf folder under tests/ with .cpp files is one GoogleTest executable,
#   labelled with its path below tests/ (runtime/core, tools/gamedata, ...).
#   An optional build.cmake in that folder adds libraries to ${KESTOVA_TEST_TARGET}.
# - Each folder under bench/ is one Google Benchmark executable, never run by ctest.

add_library(kestova_options INTERFACE)
target_include_directories(kestova_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(kestova_options INTERFACE -Wall -Wextra)
if(KESTOVA_WERROR)
  target_compile_options(kestova_options INTERFACE -Werror)
endif()
# No absolute paths in compile definitions: they would make every checkout's
# objects differ and defeat the compiler cache between CI clones.
target_compile_definitions(kestova_options INTERFACE
  KESTOVA_VERSION_STRING="${PROJECT_VERSION}")

if(KESTOVA_SANITIZE)
  if(KESTOVA_OWN_ALLOCATOR)
    message(STATUS "KESTOVA_OWN_ALLOCATOR forced off under sanitizers")
  endif()
  set(KESTOVA_OWN_ALLOCATOR OFF CACHE BOOL "" FORCE)
  add_compile_options(-fsanitize=${KESTOVA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KESTOVA_SANITIZE})
endif()
if(KESTOVA_OWN_ALLOCATOR)
  target_compile_definitions(kestova_options INTERFACE KESTOVA_OWN_ALLOCATOR=1)
endif()

find_package(Threads REQUIRED)
target_link_libraries(kestova_options INTERFACE Threads::Threads)

set(KESTOVA_RUNTIME_LIBRARIES "")

function(kestova_runtime_library name)
  set(dir ${PROJECT_SOURCE_DIR}/runtime/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # Program entry points (*_main.cpp) belong to the programs, not the library.
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(NOT sources)
    # An empty folder still yields a library so the group stays stable.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(kestova_${name} STATIC ${sources})
  target_link_libraries(kestova_${name} PUBLIC kestova_options)
  set(KESTOVA_LIBRARY kestova_${name})
  include(${dir}/build.cmake OPTIONAL)
  list(APPEND KESTOVA_RUNTIME_LIBRARIES kestova_${name})
  set(KESTOVA_RUNTIME_LIBRARIES ${KESTOVA_RUNTIME_LIBRARIES} PARENT_SCOPE)
endfunction()

# `kestova_runtime`: every runtime library, linked whole. Calls between
# subsystems then resolve in any direction, and a subsystem's definitions are
# always present: references that are weak while a neighbour is still missing,
# and the global operator new/delete, would otherwise be dropped whenever
# nothing else pulled their object file out of the archive.
function(kestova_runtime_link_group)
  add_library(kestova_runtime INTERFACE)
  list(JOIN KESTOVA_RUNTIME_LIBRARIES "," joined)
  target_link_libraries(kestova_runtime INTERFACE kestova_options "$<LINK_LIBRARY:WHOLE_ARCHIVE,${joined}>")
  if(KESTOVA_OWN_ALLOCATOR)
    # The global operator new/delete (runtime/core/MemoryOperators.cpp) must be
    # taken from the library by every program, not only by those that happen
    # to reference it before libstdc++ does.
    target_link_options(kestova_runtime INTERFACE "LINKER:--undefined=kestova_own_allocator_linked")
  endif()
endfunction()

function(kestova_discover_tests)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(root ${PROJECT_SOURCE_DIR}/tests)
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${root}/support/*.cpp)
  if(support)
    add_library(kestova_test_support STATIC ${support})
  else()
    add_library(kestova_test_support STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_link_libraries(kestova_test_support PUBLIC kestova_options kestova_runtime GTest::gtest GTest::gmock)

  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${root}/*.cpp)
  set(dirs "")
  foreach(f IN LISTS all)
    get_filename_component(d ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${root} ${d})
    if(NOT rel MATCHES "^support(/|$)")
      list(APPEND dirs ${rel})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs)
  foreach(rel IN LISTS dirs)
    file(GLOB sources CONFIGURE_DEPENDS ${root}/${rel}/*.cpp)
    string(REPLACE "/" "_" tname "test_${rel}")
    add_executable(${tname} ${sources})
    target_link_libraries(${tname} PRIVATE kestova_test_support GTest::gtest_main GTest::gmock)
    set(KESTOVA_TEST_TARGET ${tname})
    set(KESTOVA_TEST_DIR ${root}/${rel})
    include(${root}/${rel}/build.cmake OPTIONAL)
    gtest_discover_tests(${tname}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      TEST_PREFIX "${rel}/"
      PROPERTIES LABELS "${rel}" TIMEOUT 300)
  endforeach()
endfunction()

function(kestova_discover_benchmarks)
  find_package(benchmark REQUIRED)
  file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/bench CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/bench/${child})
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/${child}/*.cpp)
      if(sources)
        add_executable(bench_${child} ${sources})
        target_link_libraries(bench_${child} PRIVATE kestova_options kestova_runtime benchmark::benchmark_main)
        set(KESTOVA_BENCH_TARGET bench_${child})
        include(${PROJECT_SOURCE_DIR}/bench/${child}/build.cmake OPTIONAL)
      endif()
    endif()
  endforeach()
endfunction()

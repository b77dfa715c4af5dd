# Build conventions shared by every folder of the project.
#
# - Includes are written from the repository root: #include "runtime/core/values/RValue.h".
# - Each runtime folder is one static library kestova_<folder> made of every .cpp
#   in it (recursively) but the program entry points (*_main.cpp). An optional
#   <folder>/build.cmake adds packages to it.
# - Runtime libraries link the ones below them (KESTOVA_RUNTIME_LAYERS, one
#   folder per layer, lowest first). A library that calls above its layer
#   does not link: what a lower layer needs of a higher one it is handed at
#   start-up (the module table). Programs link `kestova_runtime`.
# - The tests of runtime/core link the core alone, every object of it, so a
#   call from the core to any other folder fails to link.
# - Each leaf folder under tests/ with .cpp files is one GoogleTest executable,
#   labelled with its path below tests/ (runtime/core, tools/gamedata, ...).
#   An optional build.cmake in that folder adds libraries to ${KESTOVA_TEST_TARGET}.
# - Each folder under bench/ is one Google Benchmark executable, never run by ctest.

add_library(kestova_options INTERFACE)
target_include_directories(kestova_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(kestova_options INTERFACE -Wall -Wextra -Wmissing-declarations)
if(KESTOVA_WERROR)
  target_compile_options(kestova_options INTERFACE -Werror)
endif()
# No absolute paths in compile definitions: they would make every checkout's
# objects differ and defeat the compiler cache between CI clones.
target_compile_definitions(kestova_options INTERFACE
  KESTOVA_VERSION_STRING="${PROJECT_VERSION}")

if(KESTOVA_SANITIZE)
  # The sanitizer build also checks the invariants the code states (KESTOVA_ASSERT).
  target_compile_definitions(kestova_options INTERFACE KESTOVA_CHECKED=1)
  if(KESTOVA_OWN_ALLOCATOR)
    message(STATUS "KESTOVA_OWN_ALLOCATOR forced off under sanitizers")
  endif()
  set(KESTOVA_OWN_ALLOCATOR OFF CACHE BOOL "" FORCE)
  add_compile_options(-fsanitize=${KESTOVA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KESTOVA_SANITIZE})
  # Its programs are linked at a fixed address: a position-independent one
  # carries a relocation for every pointer in the sanitizers' tables of
  # globals (1.7 million in the application's test program), which the loader
  # applies, page by page, at every start: 0.2 s of each test program's run
  # and of every program a test starts.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(KESTOVA_OWN_ALLOCATOR)
  target_compile_definitions(kestova_options INTERFACE KESTOVA_OWN_ALLOCATOR=1)
endif()

# A clang build is the fuzz build: everything it compiles (the runtime, the
# application and the service the fuzz targets link, not only the targets'
# own sources) carries libFuzzer's coverage instrumentation, or the fuzzer
# sees only the few edges of the harness and mutates blindly. The fuzz
# targets add the fuzzer's main themselves (-fsanitize=fuzzer).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  option(KESTOVA_FUZZ_COVERAGE "Instrument all code for libFuzzer's coverage (clang)" ON)
  if(KESTOVA_FUZZ_COVERAGE)
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

# A program of an address-sanitizer build (a test program, or one the tests
# start) gets the project's sanitizer defaults (cmake/SanitizerOptions.cpp),
# compiled once for them all: as a source of each test program it was
# compiled over a hundred times, each loading the tests' precompiled header.
if(KESTOVA_SANITIZE MATCHES "address")
  add_library(kestova_sanitizer_options OBJECT ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
endif()
function(kestova_sanitizer_defaults target)
  if(TARGET kestova_sanitizer_options)
    target_link_libraries(${target} PRIVATE kestova_sanitizer_options)
  endif()
endfunction()

# The linker: lld links the statically linked programs in about half the
# time and a third of the memory of the default linker, which over a hundred
# test programs is minutes of every build. Empty keeps the compiler's own.
set(KESTOVA_LINKER "lld" CACHE STRING "Linker the compiler is told to use (-fuse-ld=); empty for its default")
if(KESTOVA_LINKER)
  find_program(KESTOVA_LINKER_PROGRAM NAMES ld.${KESTOVA_LINKER})
  if(KESTOVA_LINKER_PROGRAM)
    add_link_options(-fuse-ld=${KESTOVA_LINKER})
  else()
    message(STATUS "ld.${KESTOVA_LINKER} not found: the compiler's default linker links")
  endif()
endif()

# Programs' segments are aligned to 2 MB, their file offsets congruent with
# their addresses, so that the kernel can map their text with huge pages from
# the page cache (runtime/platform/ProgramText.h): a resting frame's code is
# spread over megabytes, and each 4 KB page of it was a TLB miss. lld keeps
# the file as it was (it shifts the addresses, not the offsets); the default
# linker pads each segment's start in the file instead.
string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-z,max-page-size=0x200000")

# The programs' text in the order a resting window runs it. A resting frame
# runs about a thousand of the program's functions; in source order they lie
# on over 500 pages of 4 KB spread across all of its 9 MB of text, and each
# frame, after a 16 ms sleep, finds them out of the caches and the TLB. Every
# function gets a section of its own, and lld places the ones
# tools/textorder lists (from profiles of the resting screens, hottest first)
# at the start of the text, together. The constants share the text's
# read-only segment (they are mapped executable with it), so that the text
# does not begin part way into a 2 MB window that huge pages cannot back:
# the listed functions then lie in one window that can. A function the list
# names but the program lacks is passed over without a word (a stale list
# costs speed, never the build); tools/textorder/README.md says how to make
# the list again. Sanitizer builds keep the source order; test programs are
# not ordered (their objects are the same, their link is the default).
option(KESTOVA_TEXT_ORDER "Link the programs' resting-frame functions together (lld)" ON)
set(KESTOVA_TEXT_ORDER_FILE ${PROJECT_SOURCE_DIR}/tools/textorder/resting-frames.order)
if(KESTOVA_TEXT_ORDER AND NOT KESTOVA_SANITIZE AND KESTOVA_LINKER STREQUAL "lld" AND KESTOVA_LINKER_PROGRAM)
  target_compile_options(kestova_options INTERFACE -ffunction-sections)
  set(KESTOVA_TEXT_ORDERED ON)
endif()
# Gives `program` the resting-frame order (a no-op where the build has none).
function(kestova_ordered_text program)
  if(KESTOVA_TEXT_ORDERED)
    target_link_options(${program} PRIVATE "LINKER:--symbol-ordering-file=${KESTOVA_TEXT_ORDER_FILE}"
                        "LINKER:--no-warn-symbol-ordering" "LINKER:--no-rosegment")
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${KESTOVA_TEXT_ORDER_FILE})
  endif()
endfunction()

find_package(Threads REQUIRED)

# Precompiled headers for the libraries of the programs (the runtime's, the
# application's, the service's and the data-file writer's): a source spends
# most of its compile time parsing the standard headers it includes, so they
# are parsed once into a precompiled header that every source of the
# libraries loads instead (README: build times). The header lists are cmake/pch/*.h,
# named in angle brackets so that the generated header holds no absolute path.
# GCC's precompiled header differs each time it is made, so sources compiled
# with it miss the compiler cache once it is made again (a fresh clone, or a
# change to a header it holds); -DKESTOVA_PCH=OFF builds without it.
# GCC 12 loses track of the standard headers being system headers once they
# come from a precompiled header, and reports its known false positives inside
# std::string's inlined copies (-Warray-bounds, -Wstringop-overflow,
# -Wstringop-overread, -Wrestrict) as if they were in our code: a target
# compiled with a precompiled header goes without those four warnings (builds with
# -DKESTOVA_PCH=OFF -DKESTOVA_TEST_PCH=OFF keep them).
function(kestova_pch_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
endfunction()
option(KESTOVA_PCH "Precompile the standard headers once for the libraries of the programs" ON)
# The libraries share one precompiled header per header list: each made its
# own of the same standard headers with the same flags, some twenty copies
# of about ten CPU-seconds each in every build. Its owner is an object
# library of nothing with the options every library has (kestova_options);
# what a library adds of its own (a package's include folders, a definition
# the standard headers never read) does not make the header refused.
function(kestova_pch_launcher target)
  if(KESTOVA_CCACHE)
    # The compiler cache takes a precompiled header only with these allowances.
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=pch_defines,time_macros" ${KESTOVA_CCACHE})
  endif()
endfunction()
function(kestova_shared_pch_owner header out)
  get_filename_component(stem ${header} NAME_WE)
  set(owner kestova_pch_${stem})
  if(NOT TARGET ${owner})
    add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(${owner} PRIVATE kestova_options)
    target_precompile_headers(${owner} PRIVATE <${header}>)
    kestova_pch_warnings(${owner})
    kestova_pch_launcher(${owner})
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()
function(kestova_library_pch target header)
  if(NOT KESTOVA_PCH)
    return()
  endif()
  kestova_shared_pch_owner(${header} owner)
  target_precompile_headers(${target} REUSE_FROM ${owner})
  kestova_pch_warnings(${target})
  kestova_pch_launcher(${target})
endfunction()

target_link_libraries(kestova_options INTERFACE Threads::Threads)

# The libraries of the programs (the runtime's, the application's and the
# service's) compile their sources in unity batches as the test programs do
# (KESTOVA_TEST_UNITY_BATCH below): each batch parses the project headers its
# sources share once. cmake/UnityGroups.py keeps apart sources whose
# file-local names could clash, here with the names of every project header
# they include. 0 compiles every source on its own.
set(KESTOVA_UNITY_BATCH "8" CACHE STRING "Library sources per translation unit (0: one each)")
# The runtime's libraries alone may be batched otherwise (empty: as
# KESTOVA_UNITY_BATCH). scripts/test's checked build compiles every runtime
# source on its own (0), so that CI shows each compiles with nothing but what
# it includes; a batch would hide an include its batch happened to supply.
set(KESTOVA_RUNTIME_UNITY_BATCH "" CACHE STRING "Runtime library sources per translation unit (0: one each; empty: KESTOVA_UNITY_BATCH)")
# The configuration's scripts run some thirty times: on Debian's own python3,
# which scripts/setup installs, rather than whatever python3 comes first on
# the PATH (a version manager's shim there takes 0.3 s to start each time).
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The python3 the configuration's scripts run on")
endif()
find_package(Python3 COMPONENTS Interpreter)
function(kestova_library_unity target)
  if(NOT KESTOVA_UNITY_BATCH OR NOT Python3_EXECUTABLE)
    return()
  endif()
  # A source its folder's build.cmake keeps out of the batches
  # (SKIP_UNITY_BUILD_INCLUSION) stays an object of its own: a program that
  # links a few objects of the library takes it without its batch's others.
  set(sources "")
  foreach(source IN LISTS ARGN)
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(source MATCHES "\\.cpp$" AND NOT alone)
      list(APPEND sources ${source})
    endif()
  endforeach()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/UnityGroups.py
                          ${PROJECT_SOURCE_DIR} ${KESTOVA_UNITY_BATCH} --sources ${target} ${sources}
                  OUTPUT_VARIABLE grouping RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake/UnityGroups.py failed for ${target} (${status})")
  endif()
  if(NOT grouping)
    return()
  endif()
  # The batches depend on the names the sources define.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  string(REPLACE "\n" ";" grouping "${grouping}")
  set(batches "")
  foreach(line IN LISTS grouping)
    if(line MATCHES "^([^ ]+) ([0-9]+) (.+)$")
      list(APPEND batches "${CMAKE_MATCH_2}|${CMAKE_MATCH_3}")
    endif()
  endforeach()
  kestova_unity_batches(${target} ${batches})
endfunction()

# Compiles `target` in the batches cmake/UnityGroups.py chose: each entry
# "N|SOURCE" puts SOURCE into the target's batch N.
function(kestova_unity_batches target)
  if(NOT ARGN)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 group)
    list(GET entry 1 source)
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${target}_${group})
  endforeach()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a source included into a batch for a header, and a type in
    # an anonymous namespace used by a header's type for one that every
    # includer would see differently; in a source of its own it is not.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

set(KESTOVA_RUNTIME_LIBRARIES "")

function(kestova_runtime_library name)
  set(dir ${PROJECT_SOURCE_DIR}/runtime/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # Program entry points (*_main.cpp) belong to the programs, not the library.
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(NOT sources)
    # An empty folder still yields a library so the layers stay stable.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(kestova_${name} STATIC ${sources})
  target_link_libraries(kestova_${name} PUBLIC kestova_options)
  kestova_library_pch(kestova_${name} cmake/pch/Standard.h)
  set(KESTOVA_LIBRARY kestova_${name})
  include(${dir}/build.cmake OPTIONAL)
  if(NOT sources MATCHES "cmake/empty.cpp")
    if(NOT KESTOVA_RUNTIME_UNITY_BATCH STREQUAL "")
      set(KESTOVA_UNITY_BATCH ${KESTOVA_RUNTIME_UNITY_BATCH})
    endif()
    kestova_library_unity(kestova_${name} ${sources})
  endif()
  list(APPEND KESTOVA_RUNTIME_LIBRARIES kestova_${name})
  set(KESTOVA_RUNTIME_LIBRARIES ${KESTOVA_RUNTIME_LIBRARIES} PARENT_SCOPE)
  # What the library is made of, for scripts/check-layers (a library holds
  # the sources of its own folder only; the sources its build.cmake generates
  # into the build folder, font and image tables, are the folder's own).
  get_target_property(made_of kestova_${name} SOURCES)
  foreach(source IN LISTS made_of)
    get_source_file_property(generated ${source} GENERATED)
    if(generated)
      continue()
    endif()
    file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
    set_property(GLOBAL APPEND_STRING PROPERTY KESTOVA_RUNTIME_LIBRARY_SOURCES "kestova_${name} ${source}\n")
  endforeach()
endfunction()

# Links each runtime library to every library of the layers below it.
# `layers` is the list of layers, lowest first, one folder name each (e.g.
# "core;data;platform"). No library calls one above it (scripts/check-layers
# reads it from the libraries), so the linker takes them in one pass.
function(kestova_runtime_layers layers)
  get_property(made_of GLOBAL PROPERTY KESTOVA_RUNTIME_LIBRARY_SOURCES)
  file(WRITE ${PROJECT_BINARY_DIR}/runtime-libraries.txt "${made_of}")
  set(below "")
  foreach(folder IN LISTS layers)
    target_link_libraries(kestova_${folder} PUBLIC ${below})
    list(APPEND below kestova_${folder})
  endforeach()
endfunction()

# `kestova_runtime`: every runtime library, in their layers. The global
# operator new/delete (runtime/core/memory/MemoryOperators.cpp) must be taken
# from the core by every program, not only by those that happen to reference
# it before libstdc++ does: the linker is told to take its object file. The
# option sits on the core, so that a program linking less than the whole
# runtime takes it as well.
function(kestova_runtime_link_group top)
  add_library(kestova_runtime INTERFACE)
  target_link_libraries(kestova_runtime INTERFACE kestova_options ${top})
  if(KESTOVA_OWN_ALLOCATOR)
    target_link_options(kestova_core INTERFACE "LINKER:--undefined=kestova_own_allocator_linked")
  endif()
endfunction()

# The test programs' own code (not the runtime they test, which keeps the
# build's optimisation): their sources are most of the build, and the time
# goes into parsing GoogleTest and the standard library and into optimising
# the code the test macros expand to. Two measures halve it (README: build
# times):
# - one precompiled header, GoogleTest, GoogleMock and the standard headers
#   the tests use, made once and reused by every test program;
# - the tests' code optimised lightly (-Og), which still inlines and keeps
#   the warnings of an optimised build.
# The precompiled header is on, as the libraries' are (KESTOVA_PCH): GCC's
# header differs every time it is built, so a fresh clone misses the compiler
# cache for every test source, and it must be built with the very flags of
# every test program (a package that adds -pthread to some of them makes it
# refused); -DKESTOVA_TEST_PCH=OFF builds without it.
option(KESTOVA_TEST_PCH "Precompile GoogleTest and the standard headers once for all test programs" ON)
# A test program's sources are compiled in batches, each batch one
# translation unit (a unity build): the runtime's and the application's
# headers a folder's tests share are parsed once per batch instead of once per
# source, which is most of what the tests cost to build, in both builds.
# cmake/UnityGroups.py puts together only sources whose file-local names
# (anonymous namespaces, statics, macros) cannot clash; a source whose names
# do is compiled on its own. 0 compiles every source on its own.
set(KESTOVA_TEST_UNITY_BATCH "8" CACHE STRING "Test sources per translation unit (0: one each)")
set(KESTOVA_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation of the test programs' own code")
# Each test program is compiled and run once by scripts/test, in the checked
# build, where the sanitizers and the stated invariants check the code it runs:
# compiling and running them all in build/ as well doubled what scripts/test
# costs for little it does not check there. The tests of these labels also
# run in build/: the folders whose code differs there (without the address
# sanitizer the core's pools and large blocks are mapped from the kernel and
# the collector scans them; the process heap and the service's memory use are
# measured, checks their tests skip under the sanitizers; the service's tests
# also run against PostgreSQL), the journeys (the optimised programs through
# the real window), the scripts' tests and the benchmarks' link check.
# `cmake --build build` still builds every test program and ctest runs them all.
set(KESTOVA_PLAIN_TEST_LABELS "^(runtime/core(/.*)?|runtime/platform|server|scripts|journey|bench)$")

# In the sanitized build the test programs' own code is instrumented more
# cheaply than the code it tests, which keeps every check: the tests' code was
# three fifths of that build's compile time, most of it spent instrumenting
# the code GoogleTest's macros expand to.
# - The address sanitizer checks each access through a call instead of inline
#   code: the same checks, a smaller program to compile.
# - The undefined-behaviour sanitizer leaves out its null, alignment and
#   object-size checks there (most of its cost in the tests' code: every
#   reference a test macro takes); the runtime's and the application's code
#   keeps them, as every other check.
set(KESTOVA_TEST_SANITIZER_OPTIONS "")
if(KESTOVA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  if(KESTOVA_SANITIZE MATCHES "address")
    list(APPEND KESTOVA_TEST_SANITIZER_OPTIONS "SHELL:--param asan-instrumentation-with-call-threshold=0")
  endif()
  if(KESTOVA_SANITIZE MATCHES "undefined")
    list(APPEND KESTOVA_TEST_SANITIZER_OPTIONS -fno-sanitize=null,alignment,object-size)
  endif()
endif()

# Applies the test programs' compile settings to `target` (a test program or
# a support library of the tests).
function(kestova_test_compile_settings target)
  if(KESTOVA_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${KESTOVA_TEST_OPTIMIZATION})
  endif()
  target_compile_options(${target} PRIVATE ${KESTOVA_TEST_SANITIZER_OPTIONS})
  if(KESTOVA_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM kestova_test_pch)
    kestova_pch_warnings(${target})
    # The header's contents are part of every cache entry's key.
    kestova_pch_launcher(${target})
  endif()
endfunction()

# A source that many programs list (a shared test fixture) is compiled once
# into `library` (an object library) and each program that lists it links
# that instead.
function(kestova_take_shared_object target source library)
  if(NOT TARGET ${library})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  if(source IN_LIST sources)
    list(REMOVE_ITEM sources ${source})
    set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    target_link_libraries(${target} PRIVATE ${library})
  endif()
endfunction()

function(kestova_discover_tests)
  find_package(GTest REQUIRED)
  find_package(Python3 COMPONENTS Interpreter)
  include(GoogleTest)
  set(root ${PROJECT_SOURCE_DIR}/tests)
  if(KESTOVA_TEST_PCH)
    # The precompiled header's owner: the definitions every test program has
    # (kestova_options, GoogleTest), none of the ones a folder adds, so each
    # program can use it.
    add_library(kestova_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(kestova_test_pch PRIVATE kestova_options GTest::gtest GTest::gmock)
    if(KESTOVA_TEST_OPTIMIZATION)
      target_compile_options(kestova_test_pch PRIVATE ${KESTOVA_TEST_OPTIMIZATION})
    endif()
    target_compile_options(kestova_test_pch PRIVATE ${KESTOVA_TEST_SANITIZER_OPTIONS})
    target_precompile_headers(kestova_test_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
      <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread> <unordered_map> <vector>)
    kestova_pch_launcher(kestova_test_pch)
  endif()
  # Support of every test program, the core's included: it needs the core alone.
  file(GLOB core_support CONFIGURE_DEPENDS ${root}/support/core/*.cpp)
  add_library(kestova_test_support_core OBJECT ${core_support})
  target_link_libraries(kestova_test_support_core PUBLIC kestova_options GTest::gtest GTest::gmock)
  kestova_test_compile_settings(kestova_test_support_core)
  # Support of the programs above the core: the whole runtime, the module table installed.
  file(GLOB support CONFIGURE_DEPENDS ${root}/support/*.cpp)
  add_library(kestova_test_support OBJECT ${support})
  target_link_libraries(kestova_test_support PUBLIC kestova_options kestova_runtime GTest::gtest GTest::gmock)
  kestova_test_compile_settings(kestova_test_support)

  # Fixtures that several test programs list in their build.cmake, compiled
  # once for them all (each program links the objects instead). Only sources
  # that read no definition a program adds of its own belong here.
  set(shared_fixtures app/harness/Harness.cpp app/harness/AppFixture.cpp app/core/scripts/ScriptCalls.cpp
                      app/core/layout/Stubs.cpp app/scheduler/SchedulerScene.cpp
                      runtime/world/WorldFixture.cpp runtime/graphics/images/ImageFixtures.cpp
                      runtime/run/events/EventsFixture.cpp runtime/sprites/SpriteFixture.cpp
                      runtime/layers/draw/DrawFixture.cpp runtime/physics/PhysicsTestWorld.cpp
                      runtime/platform/AsyncFixture.cpp runtime/rollback/relay/TestRelay.cpp
                      support/rollback/PeerEndpoint.cpp support/rollback/NetplayTestSupport.cpp
                      support/builtins/ArrayTestSupport.cpp support/builtins/AssetFixture.cpp
                      runtime/audio/AudioFixture.cpp runtime/audio/CoreFixture.cpp runtime/audio/FakeCapture.cpp
                      runtime/audio/InterfaceFixture.cpp runtime/audio/ManualDevice.cpp)
  set(fixture_libraries "")
  foreach(fixture IN LISTS shared_fixtures)
    if(NOT EXISTS ${root}/${fixture} OR (fixture MATCHES "^app/" AND NOT TARGET tovarin_app))
      continue()
    endif()
    get_filename_component(stem ${fixture} NAME_WE)
    set(library kestova_test_fixture_${stem})
    add_library(${library} OBJECT ${root}/${fixture})
    target_link_libraries(${library} PUBLIC kestova_options kestova_runtime GTest::gtest GTest::gmock)
    if(fixture MATCHES "^app/")
      find_package(nlohmann_json 3 REQUIRED)
      target_link_libraries(${library} PUBLIC tovarin_app nlohmann_json::nlohmann_json)
    endif()
    kestova_test_compile_settings(${library})
    list(APPEND fixture_libraries "${root}/${fixture}|${library}")
  endforeach()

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
  # Every test program, and through their dependencies the programs they
  # start (the checked build builds this alone).
  add_custom_target(kestova_test_programs)
  # What scripts/test builds in build/ (kestova_plain_checks_complete adds the
  # programs, tools and benchmarks); the tests it runs there are those whose
  # label matches the expression in plain-test-labels.txt.
  add_custom_target(kestova_plain_checks)
  file(WRITE ${PROJECT_BINARY_DIR}/plain-test-labels.txt "${KESTOVA_PLAIN_TEST_LABELS}\n")
  if(KESTOVA_TEST_UNITY_BATCH AND Python3_EXECUTABLE)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/UnityGroups.py
                            ${PROJECT_SOURCE_DIR} ${KESTOVA_TEST_UNITY_BATCH} ${dirs}
                    OUTPUT_VARIABLE grouping RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cmake/UnityGroups.py failed (${status})")
    endif()
    # Which batch each source is in depends on the names it defines: a
    # changed test source configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${all})
    string(REPLACE "\n" ";" grouping "${grouping}")
    foreach(line IN LISTS grouping)
      if(line MATCHES "^([^ ]+) ([0-9]+) (.+)$")
        string(REPLACE "/" "_" owner "test_${CMAKE_MATCH_1}")
        list(APPEND unity_groups_${owner} "${CMAKE_MATCH_2}|${CMAKE_MATCH_3}")
      endif()
    endforeach()
  endif()
  foreach(rel IN LISTS dirs)
    file(GLOB sources CONFIGURE_DEPENDS ${root}/${rel}/*.cpp)
    string(REPLACE "/" "_" tname "test_${rel}")
    add_executable(${tname} ${sources})
    kestova_test_compile_settings(${tname})
    kestova_unity_batches(${tname} ${unity_groups_${tname}})
    target_link_libraries(${tname} PRIVATE kestova_test_support_core GTest::gtest_main GTest::gmock)
    kestova_sanitizer_defaults(${tname})
    if(rel MATCHES "^runtime/core(/|$)")
      # Every object of the core, and nothing else of the runtime.
      target_link_libraries(${tname} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kestova_core>")
    else()
      target_link_libraries(${tname} PRIVATE kestova_test_support)
    endif()
    add_dependencies(kestova_test_programs ${tname})
    set(KESTOVA_TEST_TARGET ${tname})
    set(KESTOVA_TEST_DIR ${root}/${rel})
    include(${root}/${rel}/build.cmake OPTIONAL)
    foreach(entry IN LISTS fixture_libraries)
      string(REPLACE "|" ";" entry "${entry}")
      kestova_take_shared_object(${tname} ${entry})
    endforeach()
    # The software OpenGL driver draws the tests' frames. Left to itself it
    # starts a drawing thread per core in every test process, and with one
    # test per core already running those threads only hand the work back
    # and forth: drawing in the test's own thread gives the same pixels for
    # less CPU (a fifth less on two cores, nearly half on eight).
    if(rel MATCHES "${KESTOVA_PLAIN_TEST_LABELS}")
      add_dependencies(kestova_plain_checks ${tname})
    endif()
    gtest_discover_tests(${tname}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      TEST_PREFIX "${rel}/"
      PROPERTIES LABELS "${rel}" TIMEOUT 300 ENVIRONMENT "LP_NUM_THREADS=0")
  endforeach()
endfunction()

# A benchmark's sources use the libraries' precompiled header of the
# standard headers: most benchmarks are one source, for which a header of
# their own would cost as much again as the source.
function(kestova_bench_pch_settings target)
  kestova_library_pch(${target} cmake/pch/Standard.h)
endfunction()

function(kestova_discover_benchmarks)
  find_package(benchmark REQUIRED)
  # The shared main (an archive, so a program with its own main keeps it):
  # the block pools are on before any benchmark runs, as in the programs.
  add_library(kestova_bench_main STATIC ${PROJECT_SOURCE_DIR}/bench/BenchMain.cpp)
  target_link_libraries(kestova_bench_main PRIVATE kestova_options kestova_runtime benchmark::benchmark)
  # The application's test harness, which the benchmarks of a running Tovarin
  # add, compiled once for them all, as the benchmarks are compiled.
  set(harness ${PROJECT_SOURCE_DIR}/tests/app/harness/Harness.cpp)
  if(TARGET tovarin_app AND EXISTS ${harness})
    find_package(nlohmann_json 3 REQUIRED)
    add_library(kestova_bench_app_harness OBJECT ${harness})
    target_link_libraries(kestova_bench_app_harness PUBLIC kestova_options kestova_runtime tovarin_app
                          nlohmann_json::nlohmann_json)
    kestova_bench_pch_settings(kestova_bench_app_harness)
  endif()
  # The tests' environment setter that those benchmarks list too, likewise once.
  set(environment ${PROJECT_SOURCE_DIR}/tests/support/core/TestEnvironment.cpp)
  add_library(kestova_bench_test_environment OBJECT ${environment})
  target_link_libraries(kestova_bench_test_environment PUBLIC kestova_options)
  kestova_bench_pch_settings(kestova_bench_test_environment)
  file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/bench CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/bench/${child})
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/${child}/*.cpp)
      if(sources)
        add_executable(bench_${child} ${sources})
        kestova_bench_pch_settings(bench_${child})
        target_link_libraries(bench_${child} PRIVATE kestova_options kestova_runtime kestova_bench_main benchmark::benchmark)
        set(KESTOVA_BENCH_TARGET bench_${child})
        include(${PROJECT_SOURCE_DIR}/bench/${child}/build.cmake OPTIONAL)
        kestova_take_shared_object(bench_${child} ${harness} kestova_bench_app_harness)
        kestova_take_shared_object(bench_${child} ${environment} kestova_bench_test_environment)
        kestova_ordered_text(bench_${child})
      endif()
    endif()
  endforeach()
endfunction()

# Collects the targets of `dir` and of every folder below it into `out`.
function(kestova_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kestova_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target exists: kestova_plain_checks builds everything a
# plain build builds (the libraries, programs, tools, packed data and
# benchmarks) except the test programs that run in the checked build only; the
# plain ones it already names, and the test libraries come with them.
function(kestova_plain_checks_complete)
  if(NOT TARGET kestova_plain_checks)
    return()
  endif()
  kestova_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(type STREQUAL "INTERFACE_LIBRARY" OR excluded OR target MATCHES "^(test_|kestova_test_|kestova_plain_checks$)")
      continue()
    endif()
    add_dependencies(kestova_plain_checks ${target})
  endforeach()
endfunction()

# Helpers shared by every module.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# brimvale_add_library(NAME SOURCES ... [LIBS ...])
# A static library for one module, with the repository root as include root.
function(brimvale_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# brimvale_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable per module, registered with CTest as one test.
function(brimvale_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(test_${name} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    BRIMVALE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRIMVALE_ASSET_DIR="${BRIMVALE_ASSET_DIR}"
    BRIMVALE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    BRIMVALE_EXECUTABLE="${CMAKE_BINARY_DIR}/brimvale")
  add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "BRIMVALE_TESTING=1")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# brimvale_add_bench(NAME SOURCES ... [LIBS ...])
function(brimvale_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(bench_${name} PRIVATE
    BRIMVALE_ASSET_DIR="${BRIMVALE_ASSET_DIR}"
    BRIMVALE_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

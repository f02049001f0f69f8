# Build helpers shared by every module folder.
#
# Three trees come from one source (VT_TREE):
#   asan  portable core + native tests, sanitized
#   wine  everything (core -fPIC, Winelib targets through wineg++), benchmarks
#   fuzz  portable core + libFuzzer targets, clang
# Module folders call vt_module/vt_tests (portable) or vt_winelib_module/
# vt_wine_tests (Win32 side); each call is a no-op in trees that do not build it.

set(VT_WINE_ENV ${CMAKE_SOURCE_DIR}/cmake/wine-env.sh)
set(VT_WINE_STATE ${CMAKE_BINARY_DIR}/wine-state)
set(VT_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/winelib-launcher.sh)

# vt_module(name): a static library of the folder's *.cpp files (tests/ excluded).
function(vt_module name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VT_CORE_LIBS ${name})
endfunction()

# vt_tests(name): one GoogleTest binary of the folder's tests/*_test.cpp,
# linked against the whole core; asan tree only.
function(vt_tests name)
  if(NOT VT_TREE STREQUAL "asan")
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE vt_core GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/testing)
  gtest_discover_tests(${name}_tests TEST_PREFIX "asan." DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300 ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# vt_winelib_module(name): a static library of the folder's *.cpp files,
# compiled by wineg++; wine tree only.
function(vt_winelib_module name)
  if(NOT VT_TREE STREQUAL "wine")
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  vt_winelib(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(vt_winelib tgt)
  set_target_properties(${tgt} PROPERTIES
    CXX_COMPILER_LAUNCHER ${VT_LAUNCHER}
    CXX_LINKER_LAUNCHER ${VT_LAUNCHER})
  target_compile_options(${tgt} PRIVATE -fPIC   # exes would get -fPIE: the link fails
    -include ${CMAKE_SOURCE_DIR}/cmake/winelib-guard.h)
  target_include_directories(${tgt} PRIVATE ${VT_GEN} ${CMAKE_SOURCE_DIR}/tools/testing)
endfunction()

# vt_wine_tests(name [libs...]): one GoogleTest Winelib exe of tests/*_test.cpp,
# run by ctest under wine64 inside the tree's Wine fixture.
function(vt_wine_tests name)
  if(NOT VT_TREE STREQUAL "wine")
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  vt_winelib(${name}_tests)
  set_target_properties(${name}_tests PROPERTIES SUFFIX ".exe.so")
  if(TARGET ${name})
    target_link_libraries(${name}_tests PRIVATE ${name})
  endif()
  target_link_libraries(${name}_tests PRIVATE ${ARGN} vt_core GTest::gtest_main
    user32 gdi32 kernel32 advapi32 ole32 oleaut32 uuid)
  target_compile_definitions(${name}_tests PRIVATE VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME wine.${name}
    COMMAND ${VT_WINE_ENV} run ${VT_WINE_STATE} $<TARGET_FILE:${name}_tests>
            --gtest_output=xml:${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.xml)
  set_tests_properties(wine.${name} PROPERTIES FIXTURES_REQUIRED vt_wine TIMEOUT 600
    ENVIRONMENT "WINEDLLPATH=${CMAKE_BINARY_DIR}/bin")
endfunction()

# vt_fuzzer(name source [seed folders...]): a libFuzzer target run over its seed folder for a
# bounded number of inputs; fuzz tree only. The mutation seed is fixed, so a run repeats
# what an earlier run of the same build did (a slower machine runs a prefix of it).
function(vt_fuzzer name src)
  if(NOT VT_TREE STREQUAL "fuzz")
    return()
  endif()
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE vt_core)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(seeds)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
  endif()
  foreach(extra ${ARGN})             # further read-only seed folders, when present
    if(EXISTS ${extra})
      list(APPEND seeds ${extra})
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/work_${name})
  add_test(NAME fuzz.${name}
    COMMAND ${name} -seed=1 -runs=${VT_FUZZ_RUNS} -max_total_time=60 -timeout=30 -rss_limit_mb=2048
            ${CMAKE_CURRENT_BINARY_DIR}/work_${name} ${seeds})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
endfunction()

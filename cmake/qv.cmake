# Folder conventions: every top-level folder is one static library qv_<folder>
# built from its .cpp files (tests excluded), and one GoogleTest executable
# qv_<folder>_tests from its *_test.cpp files and the *_test_support.cpp files
# that hold their shared helpers. Files named *_gui_test.cpp (and
# *_gui_test_support.cpp) need a display: they form qv_<folder>_gui_tests,
# labelled "gui" and run under xvfb-run.

set(QV_TEST_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")

# Unity builds: the sources of a library or test program are compiled four
# to a unit, so the templates they share are instantiated and compiled once
# per unit instead of once per file. Files that compile slowly on their own,
# or whose file-local names clash with a neighbour's, are marked with
# qv_unity_skip and compile alone.
option(QV_UNITY "Compile sources in unity batches" ON)
set(QV_UNITY_BATCH 4)

function(qv_unity target)
  if(QV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
  endif()
endfunction()

# qv_unity_skip(<files...>): these files of the current folder compile alone.
function(qv_unity_skip)
  set(files)
  foreach(f ${ARGN})
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set_source_files_properties(${files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(qv_folder_library folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.S)
  list(FILTER srcs EXCLUDE REGEX "_test(_support)?\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  # A split folder's top-level files belong to its types library.
  get_property(split DIRECTORY PROPERTY QV_SPLIT_FOLDER)
  if(split)
    list(FILTER srcs INCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/[^/]+/")
  endif()
  if(srcs)
    add_library(qv_${folder} STATIC ${srcs})
    target_include_directories(qv_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(qv_${folder} PUBLIC ${ARGN})
    qv_unity(qv_${folder})
    add_dependencies(qv_${folder} qv_layers)
  else()
    # A folder without sources yet (headers only, or just started).
    add_library(qv_${folder} INTERFACE)
    target_include_directories(qv_${folder} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(qv_${folder} INTERFACE ${ARGN})
  endif()
endfunction()

# qv_folder_types_library(<folder> <libs...>): a split folder. Its top-level
# files form qv_<folder>_types, the value types that higher folders use
# without the folder's machinery (no sockets, TLS, HTTP or archives); its
# subfolders form qv_<folder> (call qv_folder_library after this). The
# layering check keeps the top level from including the subfolders.
function(qv_folder_types_library folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test(_support)?\\.cpp$")
  add_library(qv_${folder}_types STATIC ${srcs})
  target_include_directories(qv_${folder}_types PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(qv_${folder}_types PUBLIC ${ARGN})
  add_dependencies(qv_${folder}_types qv_layers)
  qv_unity(qv_${folder}_types)
  set_property(DIRECTORY PROPERTY QV_SPLIT_FOLDER TRUE)
  if(QV_PCH)
    target_precompile_headers(qv_${folder}_types PRIVATE ${QV_PCH_COMMON})
  endif()
endfunction()

# Marks sources as expensive to compile (Beast, Asio SSL): they share the
# "heavy" job pool and compile alone (no unity batch).
function(qv_heavy_sources)
  set_source_files_properties(${ARGN} PROPERTIES JOB_POOL_COMPILE heavy SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(_qv_add_test_exe name label srcs gui)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  qv_unity(${name})
  if(gui)
    if(QV_XVFB_RUN)
      add_test(NAME ${name}
               COMMAND ${QV_XVFB_RUN} -a -s "-screen 0 1600x1000x24" $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${label};gui")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${label}")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QV_TEST_ENV}" TIMEOUT 900)
endfunction()

# qv_folder_tests(<folder> <libs...>)
function(qv_folder_tests folder)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*_test_support.cpp)
  set(plain ${tests})
  set(gui ${tests})
  list(FILTER plain EXCLUDE REGEX "_gui_test(_support)?\\.cpp$")
  list(FILTER gui INCLUDE REGEX "_gui_test(_support)?\\.cpp$")
  if(plain)
    _qv_add_test_exe(qv_${folder}_tests ${folder} "${plain}" FALSE ${ARGN})
  endif()
  if(gui)
    _qv_add_test_exe(qv_${folder}_gui_tests ${folder} "${gui}" TRUE ${ARGN})
  endif()
endfunction()

# Precompiled headers: the standard and third-party headers that most units of
# a folder parse (fmt, spdlog, nlohmann, GoogleTest, Asio, ImGui) are parsed
# once per library or test program instead of once per unit. Only headers
# from outside the tree: a change of our own headers never rebuilds one.
option(QV_PCH "Precompile the heavy third-party headers" ON)
set(QV_PCH_COMMON
    <algorithm> <array> <chrono> <cstdint> <cstring> <deque> <expected> <functional> <map>
    <memory> <mutex> <optional> <set> <span> <string> <string_view> <tuple> <unordered_map>
    <utility> <variant> <vector>
    <fmt/format.h> <spdlog/spdlog.h> <nlohmann/json.hpp>)
set(QV_PCH_ASIO
    <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp> <boost/asio/io_context.hpp>
    <boost/asio/post.hpp> <boost/asio/steady_timer.hpp> <boost/asio/use_awaitable.hpp>
    <boost/asio/this_coro.hpp> <boost/asio/as_tuple.hpp> <boost/asio/detached.hpp>)
set(QV_PCH_GUI <imgui.h>)
set(QV_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# qv_folder_pch(<folder> <extra headers...>): the folder's library and test
# programs precompile QV_PCH_COMMON and the extra headers; the test programs
# GoogleTest as well.
function(qv_folder_pch folder)
  if(NOT QV_PCH)
    return()
  endif()
  if(TARGET qv_${folder})
    get_target_property(type qv_${folder} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_precompile_headers(qv_${folder} PRIVATE ${QV_PCH_COMMON} ${ARGN})
    endif()
  endif()
  foreach(t qv_${folder}_tests qv_${folder}_gui_tests)
    if(TARGET ${t})
      target_precompile_headers(${t} PRIVATE ${QV_PCH_COMMON} ${ARGN} ${QV_PCH_TESTS})
    endif()
  endforeach()
endfunction()

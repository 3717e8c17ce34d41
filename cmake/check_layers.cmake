# The layering check: every quoted include of a top-level folder ("market/...")
# is held against the folder order, and any include that reaches upward
# stops the build with the file, the line and the forbidden folder.
#
#   cmake -DQV_ROOT=<source tree> [-DQV_STAMP=<file>] -P cmake/check_layers.cmake
#
# The order (a folder may include the folders before it):
set(QV_LAYER_ORDER base platform net market domain storage protocol feed scripts backtest execution renderer app bench)
# Split folders: their top-level files form the light library of value types
# (qv_net_types, qv_market_types), their subfolders the machinery. The
# types part of a split folder may include only base and the types parts
# below it.
set(QV_SPLIT_FOLDERS net market)
# Folders that link only the types parts of the split folders.
set(QV_TYPES_ONLY_USERS domain storage)
# Test support: testing/ itself includes only base; any file whose name
# contains "test" may include testing/ and the whole of its own folder, and
# so may the benchmarks (their peers are the tests' peers).

# Included by the build for the table above; the check itself runs in
# script mode.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
cmake_minimum_required(VERSION 3.25)

if(NOT QV_ROOT)
  message(FATAL_ERROR "check_layers: QV_ROOT is not set")
endif()

# The layer of a path relative to the root ("market/rest/port.hpp" ->
# "market", "market/ticker.hpp" -> "market:types"); empty outside the table.
function(_qv_layer_of path out)
  string(REGEX MATCH "^([a-z_]+)/(.*)$" _ "${path}")
  set(folder "${CMAKE_MATCH_1}")
  set(rest "${CMAKE_MATCH_2}")
  if(folder STREQUAL "testing")
    set(${out} testing PARENT_SCOPE)
  elseif(NOT folder IN_LIST QV_LAYER_ORDER)
    set(${out} "" PARENT_SCOPE)
  elseif(folder IN_LIST QV_SPLIT_FOLDERS AND NOT rest MATCHES "/")
    set(${out} "${folder}:types" PARENT_SCOPE)
  else()
    set(${out} "${folder}" PARENT_SCOPE)
  endif()
endfunction()

# Whether a file of layer `from` (test file or not) may include layer `to`.
function(_qv_may_include from to is_test out)
  set(${out} FALSE PARENT_SCOPE)
  string(REPLACE ":types" "" from_folder "${from}")
  string(REPLACE ":types" "" to_folder "${to}")
  if(from_folder STREQUAL to_folder)
    # Within one folder: the types part stays below the machinery.
    if(is_test OR NOT from MATCHES ":types$" OR to MATCHES ":types$")
      set(${out} TRUE PARENT_SCOPE)
    endif()
    return()
  endif()
  if(to STREQUAL "testing")
    if(is_test OR from STREQUAL "bench")
      set(${out} TRUE PARENT_SCOPE)
    endif()
    return()
  endif()
  if(from STREQUAL "testing")
    if(to STREQUAL "base")
      set(${out} TRUE PARENT_SCOPE)
    endif()
    return()
  endif()
  list(FIND QV_LAYER_ORDER "${from_folder}" from_rank)
  list(FIND QV_LAYER_ORDER "${to_folder}" to_rank)
  if(to_rank GREATER from_rank)
    return()
  endif()
  if(from MATCHES ":types$" AND NOT to STREQUAL "base" AND NOT to MATCHES ":types$")
    return()
  endif()
  if(from_folder IN_LIST QV_TYPES_ONLY_USERS AND to_folder IN_LIST QV_SPLIT_FOLDERS AND NOT to MATCHES ":types$")
    return()
  endif()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

set(globs)
foreach(folder IN LISTS QV_LAYER_ORDER ITEMS testing)
  list(APPEND globs "${QV_ROOT}/${folder}/*.hpp" "${QV_ROOT}/${folder}/*.cpp" "${QV_ROOT}/${folder}/*.h")
endforeach()
file(GLOB_RECURSE files ${globs})

set(violations "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel "${QV_ROOT}" "${file}")
  _qv_layer_of("${rel}" from)
  get_filename_component(name "${rel}" NAME)
  set(is_test FALSE)
  if(name MATCHES "test")
    set(is_test TRUE)
  endif()
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(target "${CMAKE_MATCH_1}")
    _qv_layer_of("${target}" to)
    if(to STREQUAL "")
      continue()
    endif()
    _qv_may_include("${from}" "${to}" ${is_test} ok)
    if(NOT ok)
      # The line number: count the line breaks before the include.
      file(READ "${file}" text)
      string(FIND "${text}" "${line}" at)
      string(SUBSTRING "${text}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      string(APPEND violations "  ${rel}:${number}: ${from} may not include ${to} (\"${target}\")\n")
    endif()
  endforeach()
endforeach()

if(violations)
  string(REPLACE ";" " < " order "${QV_LAYER_ORDER}")
  message(FATAL_ERROR "layering: an include reaches a folder this one may not use.\n"
                      "Order: ${order}. The top-level files of net/ and market/ (net:types, "
                      "market:types) use only base and the types parts below them; domain and "
                      "storage use only the types parts of net/ and market/.\n${violations}")
endif()
if(QV_STAMP)
  file(TOUCH "${QV_STAMP}")
endif()

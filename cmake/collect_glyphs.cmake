# The font atlas bakes every non-ASCII character that the program's own sources
# contain (their UI texts). qv_collect_glyphs(<target>) adds a build step that
# scans the .cpp/.hpp files of the program folders (top-level folders with a
# CMakeLists.txt, except tests, benchmarks and tools; *_test.cpp files skipped)
# and compiles the sorted code points into <target> as
# qv::platform::generated::kSourceCodePoints. The scan re-runs when a source
# changes or a source file appears; the generated file changes only when the
# set of characters does.

set(QV_GLYPH_SCAN_SKIP testing bench tools cmake)

function(qv_collect_glyphs target)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
  set(sources "")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child IN_LIST QV_GLYPH_SCAN_SKIP)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS
           ${CMAKE_SOURCE_DIR}/${child}/*.cpp ${CMAKE_SOURCE_DIR}/${child}/*.hpp)
      list(APPEND sources ${found})
    endif()
  endforeach()
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(SORT sources)

  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/glyph_sources.txt)
  list(JOIN sources "\n" content)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n" @ONLY)

  add_executable(qv_collect_glyphs ${CMAKE_SOURCE_DIR}/tools/collect_glyphs.cpp
                                   ${CMAKE_SOURCE_DIR}/base/text.cpp)
  target_include_directories(qv_collect_glyphs PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(qv_collect_glyphs PRIVATE PkgConfig::UTF8PROC)

  set(out ${CMAKE_CURRENT_BINARY_DIR}/source_glyphs.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/source_glyphs.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${out}
    COMMAND ${CMAKE_COMMAND} -E env "ASAN_OPTIONS=detect_leaks=0"
            $<TARGET_FILE:qv_collect_glyphs> ${out} ${list_file}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS qv_collect_glyphs ${list_file} ${sources}
    COMMENT "Collecting the characters of the program's texts"
    VERBATIM)
  target_sources(${target} PRIVATE ${out} ${stamp})
endfunction()

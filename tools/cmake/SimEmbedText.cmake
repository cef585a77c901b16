# Text files compiled into the program: each becomes a NUL-terminated char array in a C++ source
# generated at build time (nothing generated is committed).

set(SIM_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedText.cmake)

# sim_embed_text(<output.cpp> HEADER <header> ENTRIES <symbol> <file> [<symbol> <file>]...)
# Writes <output.cpp>, which includes <header> (as written: a path from the project root) and
# defines `const char <symbol>[]` holding the text of <file> for each pair. The header declares
# the symbols (`extern const char <symbol>[];`). Add <output.cpp> to a target's sources.
function(sim_embed_text output)
  cmake_parse_arguments(ARG "" "HEADER" "ENTRIES" ${ARGN})
  list(LENGTH ARG_ENTRIES count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "sim_embed_text: ENTRIES takes pairs of a symbol and a file")
  endif()
  set(pairs "")
  set(files "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_ENTRIES ${i} symbol)
    list(GET ARG_ENTRIES ${j} file)
    list(APPEND pairs "${symbol}=${file}")
    list(APPEND files ${file})
  endforeach()
  string(REPLACE ";" "," pairs_argument "${pairs}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DHEADER=${ARG_HEADER} -DENTRIES=${pairs_argument}
            -P ${SIM_EMBED_TEXT_SCRIPT}
    DEPENDS ${files} ${SIM_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding text into ${output}"
    VERBATIM)
endfunction()

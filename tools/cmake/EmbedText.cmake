# Writes a C++ source that holds text files as char arrays (run by sim_embed_text).
#   cmake -DOUTPUT=<file.cpp> -DHEADER=<header> -DENTRIES=<symbol>=<file>,... -P EmbedText.cmake
# Each text goes into one raw string literal, so it stands byte for byte as in its file.
set(delimiter "embedded")
string(REPLACE "," ";" entries "${ENTRIES}")

set(body "")
foreach(entry ${entries})
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} symbol)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${entry}" ${from} -1 file)
  file(READ ${file} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the literal's closing sequence )${delimiter}\"")
  endif()
  string(APPEND body "\n// ${file}\nconst char ${symbol}[] = R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()

set(content "// Generated at build time: text files as char arrays.\n#include \"${HEADER}\"\n${body}")
# Unchanged text keeps the file's time stamp, so nothing recompiles.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")

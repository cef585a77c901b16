# Joins the debugger's Lua modules into one chunk and writes it as a C++ source.
#   cmake -DSOURCE_DIR=<folder> -DOUTPUT=<file.cpp> -DMODULES=<name,name,...> -P EmbedDebugger.cmake
# Each module becomes a package.preload function around its file's text; start.lua follows as
# the chunk's own body. The text goes into raw string literals, one per file.
set(delimiter "dbg")
string(REPLACE "," ";" modules "${MODULES}")

function(read_source file out)
  file(READ ${SOURCE_DIR}/${file} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the literal's closing sequence )${delimiter}\"")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(literals "R\"${delimiter}(-- The script debugger: its modules as preloads; the chunk returns the start function.\nlocal preload = package.preload\n)${delimiter}\"\n")
foreach(module ${modules})
  string(REGEX REPLACE "^debugger\\." "" file ${module})
  string(REPLACE "." "_" file ${file})
  read_source(${file}.lua text)
  string(APPEND literals "R\"${delimiter}(preload[\"${module}\"] = function(...)\n${text}end\n)${delimiter}\"\n")
endforeach()
read_source(start.lua text)
string(APPEND literals "R\"${delimiter}(${text})${delimiter}\"")

file(WRITE ${OUTPUT} "// Generated from lib/runtime/debugger/*.lua at build time: the debugger's Lua text.
#include \"lib/runtime/debugger/DebuggerText.h\"

const char debugger_lua_text[] =
${literals};

const std::size_t debugger_lua_text_size = sizeof(debugger_lua_text) - 1;
")

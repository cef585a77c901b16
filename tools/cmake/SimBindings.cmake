# Binding modules: tables under bindings/<module>/ turned into a static library by tools/bindgen.

# Paths and the interpreter every binding function uses; a macro, so that callers in any folder
# see them.
macro(_sim_binding_paths)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(SIM_BINDGEN ${PROJECT_SOURCE_DIR}/tools/bindgen/bindgen.py)
  set(SIM_BINDING_KINDS ${PROJECT_SOURCE_DIR}/bindings/common/BindingKinds.h)
  set(SIM_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
endmacro()

# The form header every module includes, generated once.
function(_sim_binding_form)
  _sim_binding_paths()
  if(TARGET bindings_form)
    return()
  endif()
  file(GLOB generator ${PROJECT_SOURCE_DIR}/tools/bindgen/*.py)
  set(form ${SIM_GENERATED_DIR}/bindings/BindingForm.h)
  add_custom_command(OUTPUT ${form}
    COMMAND ${Python3_EXECUTABLE} -B ${SIM_BINDGEN} form ${SIM_GENERATED_DIR}
    DEPENDS ${generator}
    COMMENT "Generating the binding form")
  add_custom_target(bindings_form DEPENDS ${form})
endfunction()

# sim_binding_module(<module> [CHUNKS <n>] [DEPS <targets...>])
# Validates bindings/<module>/<module>.module with its *.bind tables and generates, into the build
# tree, every binding, class registration and the module registration, spread over <n> large
# translation units (default 4). They and every hand-written .cpp of the folder make the static
# library bindings_<module>. Hand-written code includes "bindings/<module>/GeneratedBindings.h".
# The tests' hostile sweep reads the functions and their argument kinds from
# generated/bindings/<module>/functions.lua (require "bindings.<module>.functions"); the names of
# all such modules are listed by sim_binding_module_list.
#
# With HAND, the module line names (hand=) the function that stores the hand-written rows of its
# tables; it is generated into generated/bindings/<module>/hand.cpp, which the library holding
# those functions compiles (target_sources), not bindings_<module>.
function(sim_binding_module module)
  cmake_parse_arguments(ARG "HAND" "CHUNKS" "DEPS" ${ARGN})
  if(NOT ARG_CHUNKS)
    set(ARG_CHUNKS 4)
  endif()
  _sim_binding_paths()
  _sim_binding_form()
  set_property(GLOBAL APPEND PROPERTY SIM_BINDING_MODULES ${module})

  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${SIM_GENERATED_DIR}/bindings/${module})
  set(stamp ${out}/generated.stamp)
  file(GLOB tables CONFIGURE_DEPENDS ${folder}/*.bind)
  file(GLOB generator ${PROJECT_SOURCE_DIR}/tools/bindgen/*.py)
  set(sources ${out}/register.cpp)
  set(hand_source)
  if(ARG_HAND)
    set(hand_source ${out}/hand.cpp)
  endif()
  # Adding or removing a table changes this list, which makes the generator run again.
  set(table_list ${out}/tables.list)
  file(CONFIGURE OUTPUT ${table_list} CONTENT "${tables}")
  foreach(i RANGE 1 ${ARG_CHUNKS})
    list(APPEND sources ${out}/bindings_${i}.cpp)
  endforeach()

  # Unchanged outputs keep their time stamps, so a table edit recompiles only its part.
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${sources} ${out}/GeneratedBindings.h ${out}/Internal.h ${out}/functions.lua
               ${hand_source}
    COMMAND ${Python3_EXECUTABLE} -B ${SIM_BINDGEN} module ${folder}/${module}.module
            --kinds ${SIM_BINDING_KINDS} --out ${SIM_GENERATED_DIR} --chunks ${ARG_CHUNKS}
            --stamp ${stamp}
    DEPENDS ${folder}/${module}.module ${tables} ${table_list} ${generator} ${SIM_BINDING_KINDS}
    COMMENT "Generating the ${module} bindings"
    VERBATIM)

  file(GLOB_RECURSE handwritten CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_library(bindings_${module} STATIC ${sources} ${handwritten} ${stamp})
  add_dependencies(bindings_${module} bindings_form)
  target_include_directories(bindings_${module} PUBLIC ${PROJECT_SOURCE_DIR} ${SIM_GENERATED_DIR})
  target_link_libraries(bindings_${module} PUBLIC ${ARG_DEPS})
endfunction()

# sim_binding_functions(<target> <table file>)
# Validates a function table (the functions of a plain Lua table such as gl, see
# tools/bindgen/README.md) and generates, into the build tree, the declarations of all its
# functions (bindings/<table>/GeneratedFunctions.h), the bodies of the generated ones and the
# registration, compiled into <target> beside the hand-written functions the table names.
function(sim_binding_functions target table_file)
  _sim_binding_paths()
  get_filename_component(table_file ${table_file} ABSOLUTE)
  get_filename_component(table ${table_file} NAME_WE)
  set(out ${SIM_GENERATED_DIR}/bindings/${table})
  set(stamp ${out}/functions.stamp)
  file(GLOB generator ${PROJECT_SOURCE_DIR}/tools/bindgen/*.py)
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${out}/GeneratedFunctions.h ${out}/functions.cpp ${out}/functions.lua
    COMMAND ${Python3_EXECUTABLE} -B ${SIM_BINDGEN} functions ${table_file}
            --out ${SIM_GENERATED_DIR} --stamp ${stamp}
    DEPENDS ${table_file} ${generator}
    COMMENT "Generating the ${table} functions"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/functions.cpp ${stamp})
endfunction()

# sim_binding_module_list()
# Writes generated/bindings/modules.lua, the names of every module sim_binding_module made so far
# (require "bindings.modules"), for tests that walk all modules: a module added is walked too.
function(sim_binding_module_list)
  _sim_binding_paths()
  get_property(modules GLOBAL PROPERTY SIM_BINDING_MODULES)
  set(text "-- The binding modules with generated tables. Generated by the build; do not edit.\nreturn {")
  foreach(module ${modules})
    string(APPEND text "\"${module}\", ")
  endforeach()
  string(APPEND text "}\n")
  file(CONFIGURE OUTPUT ${SIM_GENERATED_DIR}/bindings/modules.lua CONTENT "${text}" @ONLY)
endfunction()

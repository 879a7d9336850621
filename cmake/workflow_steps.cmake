# Prints the steps of a workflow preset of CMakePresets.json, one a line,
# for tests/all.sh to run them one by one with options of its own:
#   cmake -P cmake/workflow_steps.cmake NAME
# prints "configure NAME BINARY_DIR", then "build NAME", "test NAME" ...
# BINARY_DIR is the configure preset's binaryDir (its own or inherited),
# with ${sourceDir} and ${presetName} put in.
set(PRESET "${CMAKE_ARGV3}")
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(READ ${source_dir}/CMakePresets.json presets)

# index_of LIST NAME OUT: the index of the preset named NAME in the array
# LIST of the presets, or -1.
function(index_of list name out)
  string(JSON count LENGTH "${presets}" ${list})
  set(found -1)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON this GET "${presets}" ${list} ${i} name)
      if(this STREQUAL name)
        set(found ${i})
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# binary_dir NAME OUT: the binaryDir of configure preset NAME, unexpanded.
function(binary_dir name out)
  index_of(configurePresets ${name} i)
  if(i LESS 0)
    message(FATAL_ERROR "CMakePresets.json has no configure preset ${name}")
  endif()
  string(JSON dir ERROR_VARIABLE none GET "${presets}" configurePresets ${i} binaryDir)
  if(none)
    string(JSON parent ERROR_VARIABLE none GET "${presets}" configurePresets ${i} inherits)
    if(none)
      message(FATAL_ERROR "configure preset ${name} has no binaryDir")
    endif()
    binary_dir(${parent} dir)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

index_of(workflowPresets "${PRESET}" w)
if(w LESS 0)
  message(FATAL_ERROR "CMakePresets.json has no workflow preset '${PRESET}'")
endif()
string(JSON steps LENGTH "${presets}" workflowPresets ${w} steps)
math(EXPR last "${steps} - 1")
foreach(i RANGE ${last})
  string(JSON type GET "${presets}" workflowPresets ${w} steps ${i} type)
  string(JSON name GET "${presets}" workflowPresets ${w} steps ${i} name)
  if(type STREQUAL configure)
    binary_dir(${name} dir)
    string(REPLACE "\${sourceDir}" "${source_dir}" dir "${dir}")
    string(REPLACE "\${presetName}" "${name}" dir "${dir}")
    message(NOTICE "${type} ${name} ${dir}")
  else()
    message(NOTICE "${type} ${name}")
  endif()
endforeach()

# tavorin_sort_srec(OUTPUT out.s19 INPUT in.s19 [TARGET target] [CHECK] [DEPENDS file...])
#
# Converts INPUT with tavorin::tavorin into OUTPUT through the wrapper
# tavorin-sort (tavorin-sort.cmd on Windows): each conversion runs in a
# scratch folder of its own beside OUTPUT, so that any number run at once;
# OUTPUT is renamed into place only when tavorin exits 0, and a failure
# leaves no OUTPUT and fails the build with tavorin's message and INPUT's
# name.  CHECK runs tavorin::check (tavorin-check) on INPUT first and fails
# on its errors; without an installed tavorin-check it stops the
# configuration.
#
# With TARGET the conversion is a post-build step of that target (after the
# steps added before it, such as the objcopy that makes INPUT).  Without it,
# it is a custom command whose OUTPUT a target must depend on: it runs again
# when INPUT, DEPENDS, tavorin or the wrapper change, and never otherwise.
# A relative OUTPUT is in the current binary folder; a relative INPUT is the
# file of the current source folder where one exists, else that of the
# binary folder (a file the build makes).
function(tavorin_sort_srec)
  cmake_parse_arguments(PARSE_ARGV 0 arg "CHECK" "OUTPUT;INPUT;TARGET" "DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavorin_sort_srec: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_OUTPUT OR NOT arg_INPUT)
    message(FATAL_ERROR "tavorin_sort_srec: OUTPUT and INPUT are required")
  endif()
  if(NOT TARGET tavorin::tavorin)
    message(FATAL_ERROR "tavorin_sort_srec: no tavorin::tavorin: call find_package(tavorin) first")
  endif()
  get_target_property(wrapper tavorin::tavorin TAVORIN_SORT_WRAPPER)

  cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE OUTPUT_VARIABLE output)
  if(IS_ABSOLUTE "${arg_INPUT}" OR NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${arg_INPUT}")
    cmake_path(ABSOLUTE_PATH arg_INPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE OUTPUT_VARIABLE input)
  else()
    cmake_path(ABSOLUTE_PATH arg_INPUT BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE input)
  endif()
  cmake_path(GET output PARENT_PATH output_dir)

  set(command ${CMAKE_COMMAND} -E env TAVORIN=$<TARGET_FILE:tavorin::tavorin>)
  set(tools $<TARGET_FILE:tavorin::tavorin> ${wrapper})
  if(arg_CHECK)
    if(NOT TARGET tavorin::check)
      get_target_property(program tavorin::tavorin TAVORIN_CHECK_EXPECTED)
      message(FATAL_ERROR "tavorin_sort_srec(OUTPUT ${arg_OUTPUT} ... CHECK): tavorin-check is not installed beside tavorin (no ${program}); install it, or leave out CHECK")
    endif()
    list(APPEND command TAVORIN_CHECK=$<TARGET_FILE:tavorin::check>)
    list(APPEND tools $<TARGET_FILE:tavorin::check>)
  endif()
  list(APPEND command ${wrapper} ${input} ${output})

  if(arg_TARGET)
    if(arg_DEPENDS)
      message(FATAL_ERROR "tavorin_sort_srec(TARGET ${arg_TARGET}): DEPENDS is for the form without TARGET; a post-build step runs whenever its target is built")
    endif()
    add_custom_command(TARGET ${arg_TARGET} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
                       COMMAND ${command}
                       COMMENT "tavorin: ${arg_INPUT} into ${arg_OUTPUT}" VERBATIM)
  else()
    if(output STREQUAL input)
      message(FATAL_ERROR "tavorin_sort_srec: OUTPUT ${arg_OUTPUT} is its own INPUT; convert in place with TARGET")
    endif()
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
                       COMMAND ${command}
                       DEPENDS ${input} ${arg_DEPENDS} ${tools}
                       COMMENT "tavorin: ${arg_INPUT} into ${arg_OUTPUT}" VERBATIM)
  endif()
endfunction()

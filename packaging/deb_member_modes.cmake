# Sets the mode of each member of the .deb's outer ar archive to 100644 (run
# by cpack once it has made the .deb).  cpack writes the modes that its
# temporary files got from the builder's umask, so that a umask of 002
# would give other bytes than one of 022.  Each member's header is 60
# characters: the mode at 40, 8 of them, and the size at 48, 10.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${package} package_size)
  set(mode_file ${package}.mode)
  file(WRITE ${mode_file} "100644  ")
  set(at 8)   # after "!<arch>\n"
  while(at LESS package_size)
    file(READ ${package} header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at ${at}")
    endif()
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND dd of=${package} bs=1 seek=${mode_at} count=8 conv=notrunc status=none
                    INPUT_FILE ${mode_file} RESULT_VARIABLE dd_result)
    if(NOT dd_result EQUAL 0)
      message(FATAL_ERROR "dd could not set the mode of a member of ${package}")
    endif()
    math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE ${mode_file})
endforeach()

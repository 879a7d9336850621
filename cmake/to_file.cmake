# Runs a command with its standard output sent to a file, for build steps
# that make a file from another (a compressed or rendered manual page):
#   cmake -DCOMMAND="prog;arg;..." -DOUT=FILE -P to_file.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${COMMAND} failed: ${result}")
endif()

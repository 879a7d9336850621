# manual.html: mandoc's HTML of the manual page with the zip's own style
# (packaging/windows/manual.css) in its head, so that the one file reads
# well in a browser and needs no other:
#   cmake -DMANDOC=PROGRAM -DMANUAL=tavorin.1 -DSTYLE=manual.css -DOUT=FILE -P styled_manual.cmake
execute_process(COMMAND ${MANDOC} -T html ${MANUAL} OUTPUT_VARIABLE html RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${MANDOC} -T html ${MANUAL} failed: ${result}")
endif()
file(READ ${STYLE} style)
string(FIND "${html}" "</head>" head_end)
if(head_end LESS 0)
  message(FATAL_ERROR "${MANDOC}'s HTML has no </head>")
endif()
string(SUBSTRING "${html}" 0 ${head_end} head)
string(SUBSTRING "${html}" ${head_end} -1 rest)
file(WRITE ${OUT} "${head}  <style>\n${style}  </style>\n${rest}")

# Install rules and packages.  On Linux: the programs (tavorin and
# tavorin-check), their manual pages (compressed), the copyright file and the
# changelog, and a .deb and an .rpm of the same; on Windows: a zip of the
# programs, its README, the licence, the manual pages as HTML (manual.html,
# manual-check.html) and the web page (tavorin.html).  Packages are reproducible: every time stamp in
# them is the commit's time.
include(GNUInstallDirs)

# The commit's time, or for a tree outside git the time of CMakeLists.txt.
execute_process(COMMAND git -C ${CMAKE_CURRENT_SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE git_result)
if(NOT git_result EQUAL 0 OR source_date_epoch STREQUAL "")
  file(TIMESTAMP ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt source_date_epoch "%s" UTC)
endif()

# The manual pages' footers name the project's version (.TH ... "tavorin
# 3.0.4"): a page that names another version stops the configuration.
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
foreach(page tavorin tavorin-check tavorin-sort)
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/doc/${page}.1 manual_title REGEX "^\\.TH ")
  if(NOT manual_title MATCHES "\"tavorin ${version_pattern}\"")
    message(FATAL_ERROR "doc/${page}.1 (${manual_title}) does not name tavorin ${PROJECT_VERSION}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/${page}.1)
endforeach()

# to_file.cmake makes a file from another at build time: the command's last
# argument is the file it reads.
function(tavorin_generated output)
  list(GET ARGN -1 input)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${ARGN}" -DOUT=${output}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/to_file.cmake
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/to_file.cmake ${input} VERBATIM)
endfunction()

# The programs are installed stripped, by `cmake --install` as in the
# packages, so that both hold the same bytes; the build's own executables
# keep their symbols for profiling.  (Stripping a Windows executable writes
# the time into it: the commit's time, as in the zip.)  Without a strip tool
# they are installed as built, with a warning.
function(tavorin_install_stripped destination)
  foreach(program tavorin tavorin-check)
    install(TARGETS ${program} RUNTIME DESTINATION ${destination})
    if(NOT CMAKE_STRIP)
      message(WARNING "No strip tool was found: ${program} is installed with its symbols")
      continue()
    endif()
    install(CODE "
      set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
      set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${program}>\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${installed}\" RESULT_VARIABLE strip_result)
      if(NOT strip_result EQUAL 0)
        message(FATAL_ERROR \"${CMAKE_STRIP} \${installed} failed: \${strip_result}\")
      endif()")
  endforeach()
endfunction()

# The web page, tavorin.html, made as the wasi preset makes it: that preset
# of this same source, configured and built (its page alone) in a folder of
# this build's own, wasi-page/, since build-wasi belongs to the wasi
# workflow, which may be running at the same moment.  The sub-build runs at
# every build and does nothing when its page is up to date.  Without zig,
# node or the page's npm packages (tests/tools.sh installs them) the zip
# holds no page, with a warning.
function(tavorin_windows_page)
  set(TAVORIN_WEB_MODULES /opt/tavorin-web/node_modules CACHE PATH "Where the page's npm packages are")
  set(tavorin_zig_optional ON)
  include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/zig.cmake)
  set(zig ${tavorin_zig})
  if(DEFINED ENV{TAVORIN_NODE})
    set(node $ENV{TAVORIN_NODE})
  else()
    find_program(tavorin_page_node node)
    set(node ${tavorin_page_node})
  endif()
  set(missing)
  if(NOT EXISTS ${zig})
    list(APPEND missing "zig (${zig})")
  endif()
  if(NOT node)
    list(APPEND missing node)
  endif()
  if(NOT EXISTS ${TAVORIN_WEB_MODULES}/esbuild OR NOT EXISTS ${TAVORIN_WEB_MODULES}/@bjorn3/browser_wasi_shim)
    list(APPEND missing "the page's npm packages (${TAVORIN_WEB_MODULES})")
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    message(WARNING "The zip holds no tavorin.html, since these are missing: ${missing} (tests/deps.sh installs them)")
    return()
  endif()
  include(ExternalProject)
  set(page_build ${CMAKE_BINARY_DIR}/wasi-page)
  ExternalProject_Add(wasi_page
                      SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}
                      BINARY_DIR ${page_build}
                      PREFIX ${CMAKE_BINARY_DIR}/wasi-page-steps
                      CONFIGURE_COMMAND ${CMAKE_COMMAND} -S <SOURCE_DIR> --preset wasi -B <BINARY_DIR>
                                        -DTAVORIN_WEB_MODULES=${TAVORIN_WEB_MODULES}
                      # A make of its own, not one below the outer make (whose
                      # jobs CMake 3.25 cannot hand down to it).
                      BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MAKELEVEL
                                    ${CMAKE_COMMAND} --build <BINARY_DIR> --target page
                      BUILD_ALWAYS ON
                      BUILD_BYPRODUCTS ${page_build}/tavorin.html
                      INSTALL_COMMAND "")
  install(FILES ${page_build}/tavorin.html DESTINATION .)
endfunction()

set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_VENDOR "The tavorin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sort Motorola S-record files by address and widen S2 records to S3")
# The long description, in lines of at most 72 characters.
set(CPACK_PACKAGE_DESCRIPTION
"tavorin rewrites a Motorola S-record file for flash loaders, boot ROMs
and programmers that want records in ascending address order, or 32-bit
(S3) records only. It writes ~new.s19 in the current directory: the
header records first, then the other records in ascending load address,
every S2 record widened to S3, and the termination record last, an S8
widened to S7. Every line keeps its own bytes, so headers, count records
and line boundaries survive. tavorin-check tells, line by line, why
tavorin rejects a file, and finds bad checksums, overlapping data and
records after the termination record.")
set(CPACK_PACKAGE_CONTACT "tavorin developers <tavorin@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
# The install rule strips the program (above); cpack need not do it again.
set(CPACK_STRIP_FILES FALSE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  tavorin_install_stripped(.)
  # A README of its own, which stands without the rest of the project.
  # CR LF line ends for Notepad, and the licence likewise.
  configure_file(packaging/windows/README.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/zip/LICENSE @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/zip/LICENSE DESTINATION .)
  find_program(MANDOC_PROGRAM mandoc)
  if(MANDOC_PROGRAM)
    # Each manual page as mandoc's HTML with the zip's style in its head.
    set(manual_style ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/manual.css)
    set(manual_pages)
    foreach(page tavorin:manual tavorin-check:manual-check)
      string(REPLACE ":" ";" page ${page})
      list(GET page 0 page_source)
      list(GET page 1 page_html)
      add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page_html}.html
                         COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DMANUAL=${CMAKE_CURRENT_SOURCE_DIR}/doc/${page_source}.1
                                 -DSTYLE=${manual_style} -DOUT=${CMAKE_BINARY_DIR}/${page_html}.html
                                 -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/styled_manual.cmake
                         DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/styled_manual.cmake
                                 ${CMAKE_CURRENT_SOURCE_DIR}/doc/${page_source}.1 ${manual_style}
                         VERBATIM)
      list(APPEND manual_pages ${CMAKE_BINARY_DIR}/${page_html}.html)
    endforeach()
    add_custom_target(manual_html ALL DEPENDS ${manual_pages})
    install(FILES ${manual_pages} DESTINATION .)
  else()
    message(WARNING "mandoc is missing: the zip holds no manual page")
  endif()
  tavorin_windows_page()
  set(tavorin_static_package OFF)   # no .deb from this build
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavorin)
  tavorin_generated(${CMAKE_BINARY_DIR}/tavorin.1.gz gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/doc/tavorin.1)
  tavorin_generated(${CMAKE_BINARY_DIR}/tavorin-check.1.gz gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/doc/tavorin-check.1)
  tavorin_generated(${CMAKE_BINARY_DIR}/changelog.gz gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
  add_custom_target(compressed_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/tavorin.1.gz ${CMAKE_BINARY_DIR}/tavorin-check.1.gz
                                                ${CMAKE_BINARY_DIR}/changelog.gz)
  tavorin_install_stripped(${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/tavorin.1.gz ${CMAKE_BINARY_DIR}/tavorin-check.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})

  set(CPACK_GENERATOR DEB RPM)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A static executable needs nothing; a dynamic one (TAVORIN_STATIC=OFF)
  # depends on what dpkg-shlibdeps finds.
  if(TAVORIN_STATIC AND NOT TAVORIN_SANITIZE)
    set(tavorin_static_package ON)
  else()
    set(tavorin_static_package OFF)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
  # The system owns these folders.
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1 /usr/lib/cmake)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Development/Tools")
  set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/rpm-changelog)
endif()
# Read by cpack when it runs: the time stamps, and what goes only into the .deb.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_options.cmake.in
               ${CMAKE_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_options.cmake)
include(CPack)

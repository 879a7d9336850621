# tavorin's CMake package (cmake/package/): find_package(tavorin 3) gives
# tavorin::tavorin, tavorin::check where tavorin-check is there too, and
# tavorin_sort_srec(), which runs the wrapper (wrapper/: tavorin-sort, and
# tavorin-sort.cmd on Windows).  Installed into lib/cmake/tavorin with the
# wrapper beside the program, and written into the build folder, so that a
# project finds either (tavorin_DIR=the build folder).
include(CMakePackageConfigHelpers)
if(WIN32)
  set(wrapper_name tavorin-sort.cmd)
  set(programs_dir .)
else()
  set(wrapper_name tavorin-sort)
  set(programs_dir ${CMAKE_INSTALL_BINDIR})
endif()
set(package_dir lib/cmake/tavorin)
set(package_build ${CMAKE_BINARY_DIR}/package)

# The program is what a firmware build runs on its host, whatever that
# build's target: the version file checks no pointer size.
write_basic_package_version_file(${package_build}/tavorinConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
file(RELATIVE_PATH config_to_programs /prefix/${package_dir} /prefix/${programs_dir})
configure_file(cmake/package/tavorinConfig.cmake.in ${package_build}/tavorinConfig.cmake @ONLY)
install(PROGRAMS wrapper/${wrapper_name} DESTINATION ${programs_dir})
if(NOT WIN32)
  tavorin_generated(${CMAKE_BINARY_DIR}/tavorin-sort.1.gz gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/doc/tavorin-sort.1)
  add_custom_target(sort_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/tavorin-sort.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/tavorin-sort.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${package_build}/tavorinConfig.cmake ${package_build}/tavorinConfigVersion.cmake
              cmake/package/tavorin_sort_srec.cmake
        DESTINATION ${package_dir})

# The package in the build folder: the build's own tavorin, the wrapper
# copied beside it, and tavorin::check when this project has the target
# tavorin-check (looked for once the whole project is read).
configure_file(wrapper/${wrapper_name} ${CMAKE_BINARY_DIR}/${wrapper_name} COPYONLY)
configure_file(${package_build}/tavorinConfigVersion.cmake ${CMAKE_BINARY_DIR}/tavorinConfigVersion.cmake COPYONLY)
function(tavorin_write_build_tree_package)
  set(check_lines "")
  if(TARGET tavorin-check)
    set(check_lines "if(NOT TARGET tavorin::check)
  add_executable(tavorin::check IMPORTED)
  set_target_properties(tavorin::check PROPERTIES IMPORTED_LOCATION \"$<TARGET_FILE:tavorin-check>\")
endif()
")
  endif()
  if(CMAKE_CONFIGURATION_TYPES)
    message(STATUS "tavorin: no package in the build folder of a multi-configuration generator (install it instead)")
    return()
  endif()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tavorinConfig.cmake CONTENT
"# tavorin's CMake package in its build folder (tavorin_DIR=${CMAKE_BINARY_DIR}); the
# installed one is cmake/package/tavorinConfig.cmake.in.
if(NOT TARGET tavorin::tavorin)
  add_executable(tavorin::tavorin IMPORTED)
  set_target_properties(tavorin::tavorin PROPERTIES
                        IMPORTED_LOCATION \"$<TARGET_FILE:tavorin>\"
                        TAVORIN_SORT_WRAPPER \"${CMAKE_BINARY_DIR}/${wrapper_name}\"
                        TAVORIN_CHECK_EXPECTED \"the target tavorin-check of ${CMAKE_BINARY_DIR}\")
endif()
${check_lines}include(\"${PROJECT_SOURCE_DIR}/cmake/package/tavorin_sort_srec.cmake\")
")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tavorin_write_build_tree_package)

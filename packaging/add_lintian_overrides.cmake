# Puts lintian's overrides into the .deb's staging tree (run by cpack before
# it builds the .deb; file(INSTALL) would put DESTDIR in front once more).
set(overrides ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides ${overrides}/tavorin)

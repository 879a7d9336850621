# Puts lintian's overrides into the .deb's staging tree (run by cpack before
# it builds the .deb; file(INSTALL) would put DESTDIR in front once more).
# The modes are set, not taken from the builder's umask or the clone's
# files, so that every clone gives the same .deb.
set(lintian ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian)
file(MAKE_DIRECTORY ${lintian}/overrides)
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides ${lintian}/overrides/tavorin)
file(CHMOD_RECURSE ${lintian}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

// What the POSIX and the WASI builds share of the system's calls: they both
// name files by descriptors (os_descriptors.cpp).
#ifndef TAVORIN_OS_DESCRIPTORS_H
#define TAVORIN_OS_DESCRIPTORS_H

#include <sys/stat.h>

#include "os.h"

// The state of a file as fstat tells it.
void OsStateFromStat(const struct stat *st, OsFileState *state);
// Whether fstat's file is the one `state` describes.
int OsSameFile(const struct stat *st, const OsFileState *state);

#endif

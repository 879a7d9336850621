# The release build: C++ compiled by musl-gcc, Debian's musl-tools, and
# linked statically against musl.  musl-gcc drives the C compiler with
# musl's headers and libraries only, so no C++ library is at hand: the
# program needs none (CMakeLists.txt holds every build to that).
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/musl.cmake
# The plain configuration (no toolchain file, no compiler named) takes this
# file where musl-gcc is installed.
find_program(TAVORIN_MUSL_GCC musl-gcc)
if(NOT TAVORIN_MUSL_GCC)
  message(FATAL_ERROR "musl-gcc is missing (apt-get install musl-tools)")
endif()
set(CMAKE_CXX_COMPILER ${TAVORIN_MUSL_GCC})

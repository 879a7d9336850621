# 64-bit Intel macOS, with zig's clang: compiled and linked, not run.
#   cmake -S . -B build-macos-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-macos.cmake
set(MACOS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

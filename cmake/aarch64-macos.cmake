# 64-bit ARM macOS (Apple silicon), with zig's clang: compiled and linked, not run.
#   cmake -S . -B build-macos-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-macos.cmake
set(MACOS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

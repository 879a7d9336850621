# WASI as CMake's platform (CMake 3.25 knows none): a program is a .wasm
# module, linked statically, with no shared libraries.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

# The ARM cross compiler (Debian's gcc-arm-none-eabi) for a Cortex-M4:
#   cmake -S examples/firmware -B build-firmware --toolchain examples/firmware/arm-none-eabi.cmake
# No C library is linked, so CMake checks the compiler without linking.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_OBJCOPY arm-none-eabi-objcopy CACHE FILEPATH "objcopy of the cross compiler")
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m4 -mthumb")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

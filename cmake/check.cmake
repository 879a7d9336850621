# tavorin-check, the program beside tavorin that tells why a file is
# rejected and what in it a loader would trip on.  It shares tavorin's rules
# for a line (src/records.h), its text streams and its system layer, and is
# built as tavorin is: the same compile and link options, the same C++
# subset, checked the same way for the C++ runtime.  Included once tavorin's
# own settings are made.
# What the check adds to tavorin's text streams and system layer; the
# fuzzer (fuzz/CMakeLists.txt) runs these beside tavorin in one process.
set(tavorin_check_core src/check/check_file.cpp src/check/verdict.cpp src/check/record_checks.cpp
    src/check/overlap.cpp src/check/diagnostics.cpp src/check/output.cpp src/check/grow.cpp src/os_memory.cpp)
add_executable(tavorin-check src/check/main.cpp ${tavorin_check_core} src/textio.cpp ${os_source})
foreach(property COMPILE_OPTIONS LINK_OPTIONS INTERPROCEDURAL_OPTIMIZATION)
  get_target_property(value tavorin ${property})
  if(value)
    set_property(TARGET tavorin-check PROPERTY ${property} ${value})
  endif()
endforeach()
tavorin_no_cxx_runtime(tavorin-check)

# Holds a target to what a build with musl-gcc allows, which has no C++
# library (libstdc++, libsupc++, libc++): no exceptions, no RTTI, none of the
# library's headers, and nothing of its runtime.  Included, it gives
#   tavorin_no_cxx_runtime(TARGET)
# which sets those compile flags on TARGET and, before TARGET links, runs this
# file as a script on TARGET's own object files:
#   cmake -DNM=nm "-DOBJECTS=a.o;b.o" -P cmake/no_cxx_runtime.cmake
# which fails when an object defines or needs a symbol of the C++ runtime
# (operator new or delete, a function-local static's guard, anything of
# std::, a vtable or type info).  The objects, not the linked executable, are
# read: a sanitizer's runtime, which clang links in statically, holds C++
# runtime symbols of its own that are no part of the program.
# The flags are tavorin_no_cxx_flags, for objects compiled as the program's
# are (the check's own test, tests/CMakeLists.txt).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(tavorin_no_cxx_flags -fno-exceptions -fno-rtti -nostdinc++)
  function(tavorin_no_cxx_runtime target)
    target_compile_options(${target} PRIVATE ${tavorin_no_cxx_flags})
    if(CMAKE_NM)
      add_custom_command(TARGET ${target} PRE_LINK
                         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<TARGET_OBJECTS:${target}>"
                                 -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
                         COMMENT "Checking the objects of ${target} for the C++ runtime" VERBATIM)
    else()
      message(STATUS "${target}: no nm for this build, so its objects are not checked for the C++ runtime")
    endif()
  endfunction()
  return()
endif()

if(NOT OBJECTS)
  message(FATAL_ERROR "no_cxx_runtime.cmake: no OBJECTS to check")
endif()
execute_process(COMMAND ${NM} ${OBJECTS} OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error RESULT_VARIABLE nm_result)
if(nm_error MATCHES "plugin needed")
  # An nm without the compiler's plugin sees none of the symbols of an
  # object made for link-time optimization: it must not pass unread.
  message(FATAL_ERROR "${NM} cannot read the link-time optimization objects (${nm_error}); configure with -DCMAKE_NM= naming the compiler's own nm (gcc-nm, llvm-nm)")
endif()
if(NOT nm_result EQUAL 0)
  if(nm_error MATCHES "format not recognized")
    # An nm for another system's objects (binutils' nm and Mach-O).
    message(STATUS "${NM} does not read the objects: they are not checked for the C++ runtime")
    return()
  endif()
  message(FATAL_ERROR "${NM} failed on the objects: ${nm_error}")
endif()
# Mach-O names carry one more leading underscore; a function the optimizer
# specialised, a suffix (_ZSt16__introsort_loop...isra.0).
string(REGEX MATCHALL "[ \t]_?(_Zn[wa][a-zA-Z0-9_]*|_Zd[la][a-zA-Z0-9_]*|_ZNSt[a-zA-Z0-9_]*|_ZSt[a-zA-Z0-9_]*|_ZTV[a-zA-Z0-9_]*|_ZTI[a-zA-Z0-9_]*|__cxa_[a-z_]+|__gxx_personality_[a-z0-9]+|__dynamic_cast)(\\.[a-zA-Z0-9_.]*)?\n"
       found "${symbols}")
list(REMOVE_DUPLICATES found)
# __cxa_atexit and __cxa_finalize belong to the C library (static objects'
# destructors, a shared object's exit), which every C program has.  clang's
# -fsanitize=function (part of -fsanitize=undefined) gives each function the
# type info of its type, whatever -fno-rtti says, to check indirect calls:
# _ZTIF... of a function type and the vtable of __function_type_info, which
# the sanitizer's runtime brings.
list(FILTER found EXCLUDE REGEX "__cxa_(atexit|finalize|thread_atexit_impl)|_ZTIF|_ZTVN10__cxxabiv120__function_type_infoE")
if(found)
  string(REPLACE "\n" "" found "${found}")
  message(FATAL_ERROR "The objects use the C++ runtime, which the musl build has not:${found}")
endif()

# Fails when the executable PROGRAM defines or needs a symbol of the C++
# runtime (libstdc++, libsupc++, libc++), as NM lists them: a build with
# musl-gcc has no such library and would not link.
#   cmake -DNM=nm -DPROGRAM=build/tavorin -P cmake/no_cxx_runtime.cmake
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_error RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  if(nm_error MATCHES "no symbols")
    return()
  endif()
  if(nm_error MATCHES "format not recognized")
    # An nm for another system's executables (binutils' nm and Mach-O).
    message(STATUS "${NM} does not read ${PROGRAM}: it is not checked for the C++ runtime")
    return()
  endif()
  message(FATAL_ERROR "${NM} ${PROGRAM} failed: ${nm_error}")
endif()
# Mach-O names carry one more leading underscore, a dynamic ELF's needed
# ones their version (@CXXABI_1.3).
string(REGEX MATCHALL "[ \t]_?(_Zn[wa][a-zA-Z0-9_]*|_Zd[la][a-zA-Z0-9_]*|_ZNSt[a-zA-Z0-9_]*|_ZSt[a-zA-Z0-9_]*|_ZTV[a-zA-Z0-9_]*|_ZTI[a-zA-Z0-9_]*|__cxa_[a-z_]+|__gxx_personality_[a-z0-9]+|__dynamic_cast)(@[^\n]*)?\n"
       found "${symbols}")
list(REMOVE_DUPLICATES found)
# __cxa_atexit and __cxa_finalize belong to the C library (static objects'
# destructors, a shared object's exit), which every C program has.
list(FILTER found EXCLUDE REGEX "__cxa_(atexit|finalize|thread_atexit_impl)")
if(found)
  string(REPLACE "\n" "" found "${found}")
  message(FATAL_ERROR "${PROGRAM} uses the C++ runtime, which the musl build has not:${found}")
endif()

# zar_link_static(target): links a program that runs once per report or
# per command (zar, zsort, which a sorted report starts, and zdb) statically where the system has
# the static libraries, so that it starts without the dynamic loader's
# relocations: a few milliseconds of every run, which count for small
# files. Builds with sanitizers or the fuzzer keep the usual dynamic link.
include(CheckCXXSourceCompiles)

if(NOT ZAR_SANITIZE AND NOT ZAR_FUZZ)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("#include <string>\nint main() { return static_cast<int>(std::string(\"\").size()); }"
                            ZAR_CAN_LINK_STATIC)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

function(zar_link_static target)
  if(ZAR_CAN_LINK_STATIC AND NOT ZAR_SANITIZE AND NOT ZAR_FUZZ)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

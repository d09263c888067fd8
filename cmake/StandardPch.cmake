# zar_use_standard_pch(DIR...): every library and program made in these
# folders (and below them) compiles with one shared set of precompiled
# standard headers, the ones their sources include most. Parsing those
# headers is most of the work of compiling a file of the library, so this
# cuts about a third of their compile time. The headers are then seen by
# every file, whether it includes them or not: a build without ZAR_PCH
# still tells a file that lacks an include of its own.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/standard_pch.cpp
     CONTENT "// The shared precompiled standard headers of the library and programs.\n")
add_library(zar_standard_pch OBJECT ${CMAKE_BINARY_DIR}/standard_pch.cpp)
target_precompile_headers(zar_standard_pch PRIVATE
  <algorithm> <cerrno> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <memory> <string>
  <string_view> <vector>)

# gcc 12 warns falsely (-Warray-bounds) about the string concatenations of
# these files when the headers come precompiled: they parse the headers
# themselves.
set(ZAR_STANDARD_PCH_SKIP ${CMAKE_SOURCE_DIR}/tools/zrc/lexer.cpp ${CMAKE_SOURCE_DIR}/tools/zrc/statements.cpp)
set_source_files_properties(${ZAR_STANDARD_PCH_SKIP} DIRECTORY ${CMAKE_SOURCE_DIR}/tools/zrc
                            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

function(zar_use_standard_pch)
  foreach(dir ${ARGN})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
        target_precompile_headers(${t} REUSE_FROM zar_standard_pch)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    zar_use_standard_pch(${subdirs})
  endforeach()
endfunction()

# The aircraft library stands on its own: the program links it, never the
# other way round. Fails when a source of the library includes a header that
# lives outside the library, the shared code (common/) and the engine's
# public headers, or when the library links a target built from app/.
#
#   cmake -DSOURCE_ROOT=<source tree> -DLINKED_DIRS=<dir;dir...> -P layering.cmake
# LINKED_DIRS: the source folders of every target the library links.

set(allowed
  ${SOURCE_ROOT}/craftdlg
  ${SOURCE_ROOT}/craftdlg/include
  ${SOURCE_ROOT}/common
  ${SOURCE_ROOT}/engine/include)

set(problems "")
file(GLOB_RECURSE sources ${SOURCE_ROOT}/craftdlg/*.h ${SOURCE_ROOT}/craftdlg/*.cpp)
foreach(src ${sources})
  file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(own ${src} DIRECTORY)
  foreach(line ${lines})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    set(found FALSE)
    foreach(dir ${own} ${allowed})
      if(EXISTS ${dir}/${header})
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found)
      file(RELATIVE_PATH rel ${SOURCE_ROOT} ${src})
      list(APPEND problems "${rel} includes \"${header}\", which is not part of the library")
    endif()
  endforeach()
endforeach()

foreach(dir ${LINKED_DIRS})
  file(RELATIVE_PATH rel ${SOURCE_ROOT} ${dir})
  if(rel MATCHES "^app(/|$)")
    list(APPEND problems "the library links a target built in ${rel}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "craftdlg depends on the program:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "craftdlg: ${count} sources checked")

# Checks that every source and header under src/<module>/ includes project
# headers only from its own module and from the modules it declares as
# dependencies, and that the declared dependencies form no cycle, so that a
# new back-edge in the layering fails at once.
#
# Inputs: TREMA_LAYERING_SOURCE_DIR (the src/ folder) and, for each module M
# in TREMA_LAYERING_MODULES, TREMA_LAYERING_DEPENDS_<M> (its direct
# dependencies). Run at configure time (include) and as a test (cmake -P with
# -DTREMA_LAYERING_FILE=<the generated list>).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()
if(DEFINED TREMA_LAYERING_FILE)
  include(${TREMA_LAYERING_FILE})
endif()

set(_trema_layering_errors "")
foreach(_module IN LISTS TREMA_LAYERING_MODULES)
  set(_allowed ${_module} ${TREMA_LAYERING_DEPENDS_${_module}})
  file(GLOB _files ${TREMA_LAYERING_SOURCE_DIR}/${_module}/*.h ${TREMA_LAYERING_SOURCE_DIR}/${_module}/*.cc)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _includes REGEX "^#include \"[a-z_]+/")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" _used "${_line}")
      if(_used STREQUAL "trema")
        continue()  # the public header of the library (include/trema)
      endif()
      if(NOT _used IN_LIST _allowed)
        string(APPEND _trema_layering_errors "\n  ${_file}: ${_line} (${_module} may use: ${_allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()
# The declared dependencies themselves form no cycle: peel off the modules
# whose dependencies are all peeled off; whatever remains lies on a cycle.
set(_remaining ${TREMA_LAYERING_MODULES})
set(_peeled "")
set(_progress TRUE)
while(_remaining AND _progress)
  set(_progress FALSE)
  foreach(_module IN LISTS _remaining)
    set(_ready TRUE)
    foreach(_dep IN LISTS TREMA_LAYERING_DEPENDS_${_module})
      if(NOT _dep IN_LIST _peeled)
        set(_ready FALSE)
      endif()
    endforeach()
    if(_ready)
      list(APPEND _peeled ${_module})
      list(REMOVE_ITEM _remaining ${_module})
      set(_progress TRUE)
    endif()
  endforeach()
endwhile()
if(_remaining)
  string(APPEND _trema_layering_errors "\n  the dependencies of these modules form a cycle: ${_remaining}")
endif()

if(_trema_layering_errors)
  message(FATAL_ERROR "The layering of the modules is broken:${_trema_layering_errors}")
endif()

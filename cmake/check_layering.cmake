# Checks that every source and header of a module (the engine's src/<module>/
# and the host's host/<library>/) includes project headers only from its own
# module and from the modules it declares as dependencies, and that the
# declared dependencies form no cycle, so that a new back-edge in the layering
# fails at once. An include "x/header.h" names the module x; the engine's
# modules and the host's libraries share one set of names, so a host library
# that includes an engine module (or the other way round) fails too.
#
# Inputs: for each module M in TREMA_LAYERING_MODULES, TREMA_LAYERING_DIR_<M>
# (its folder) and TREMA_LAYERING_DEPENDS_<M> (its direct dependencies). Run
# at configure time (include) and as a test (cmake -P with
# -DTREMA_LAYERING_FILE=<the generated list>).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()
if(DEFINED TREMA_LAYERING_FILE)
  include(${TREMA_LAYERING_FILE})
endif()

set(_trema_layering_errors "")
# One name, one module: a second module of the same name would make its
# includes ambiguous.
set(_names ${TREMA_LAYERING_MODULES})
list(REMOVE_DUPLICATES _names)
if(NOT _names STREQUAL TREMA_LAYERING_MODULES)
  string(APPEND _trema_layering_errors "\n  two modules share a name: ${TREMA_LAYERING_MODULES}")
endif()
foreach(_module IN LISTS TREMA_LAYERING_MODULES)
  set(_allowed ${_module} ${TREMA_LAYERING_DEPENDS_${_module}})
  foreach(_dep IN LISTS TREMA_LAYERING_DEPENDS_${_module})
    if(NOT _dep IN_LIST TREMA_LAYERING_MODULES)
      string(APPEND _trema_layering_errors "\n  ${_module} depends on ${_dep}, which is no module")
    endif()
  endforeach()
  set(_dir ${TREMA_LAYERING_DIR_${_module}})
  if(NOT IS_DIRECTORY "${_dir}")
    string(APPEND _trema_layering_errors "\n  the folder of ${_module} is missing: ${_dir}")
  endif()
  file(GLOB _files ${_dir}/*.h ${_dir}/*.cc)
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

# cmake -DSOURCE_DIR=<tree> -P CheckRooms.cmake
cmake_minimum_required(VERSION 3.25)
# Each room of the system includes only its own headers and those of the
# rooms below it; a lower room reaches a higher one through a hook the
# higher one installs. Tests are left out: they may drive a room from above.
# Fails with every include that breaks the rule, file and line.

set(rooms
  outside/osport outside/stepio outside/celltool toolkit
  model/runtime model/compiler host teskrun python
  viewer/viewmodel viewer/render
  viewer/viewfiles viewer/designer viewer/tools viewer/hypertext viewer/shell)

set(below_outside/osport "")
set(below_outside/stepio "")
set(below_outside/celltool "")
set(below_toolkit outside/osport)
set(below_model/runtime outside/osport outside/stepio)
set(below_model/compiler model/runtime outside/osport)
# The host side of models, and the programs beside the viewer on top of it.
set(below_host model/runtime outside/osport outside/stepio)
set(below_teskrun host model/runtime outside/osport outside/stepio)
# The Python package runs models through both, never the toolkit or the viewer.
set(below_python teskrun host model/runtime outside/osport outside/stepio)
set(below_viewer/viewmodel host model/runtime toolkit outside/osport)
set(below_viewer/render viewer/viewmodel host model/runtime toolkit outside/osport)
# The rooms beside one another above the renderers.
set(side viewer/render viewer/viewmodel host model/runtime toolkit outside/osport outside/stepio)
set(below_viewer/viewfiles ${side})
set(below_viewer/designer ${side})
set(below_viewer/tools ${side} outside/celltool)
set(below_viewer/hypertext ${side})
set(below_viewer/shell ${rooms})
list(REMOVE_ITEM below_viewer/shell teskrun python)

# Which room every header belongs to.
foreach(room IN LISTS rooms)
  file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR}/${room} ${SOURCE_DIR}/${room}/*.h)
  foreach(h IN LISTS headers)
    if(NOT h MATCHES "(^|/)tests/")
      get_filename_component(name ${h} NAME)
      set(room_of_${name} ${room})
    endif()
  endforeach()
endforeach()

set(faults "")
foreach(room IN LISTS rooms)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${room}/*.h ${SOURCE_DIR}/${room}/*.c
       ${SOURCE_DIR}/${room}/*.cpp)
  foreach(src IN LISTS sources)
    if(src MATCHES "/tests/")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
      get_filename_component(name ${inc} NAME)
      set(owner "${room_of_${name}}")
      if(owner STREQUAL "" OR owner STREQUAL room)
        continue()
      endif()
      if(NOT owner IN_LIST below_${room})
        list(APPEND faults "${src}: includes ${inc} of ${owner}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "includes across rooms:\n${text}")
endif()

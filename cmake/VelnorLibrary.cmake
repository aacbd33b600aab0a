# velnor_layer(<target> <dir> [RECURSE] [DEPENDS target...] [EXCLUDE file...]):
# one layer of the code as one static library: the .cpp files of <dir>
# (below it too with RECURSE). Headers are named by their path
# ("tessaro/errors/WordError.h"), but a layer sees only its own folder and
# the folders of the layers it depends on: each layer's folder is staged
# under its own include root, so an include of a layer above fails to build.
function(velnor_layer target dir)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPENDS;EXCLUDE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  # A folder below that is a layer of its own is not part of this one.
  get_property(layers GLOBAL PROPERTY VELNOR_LAYERS)
  foreach(layer IN LISTS layers)
    get_property(layer_dir TARGET ${layer} PROPERTY VELNOR_LAYER_DIR)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${layer_dir}/")
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${ex})
  endforeach()

  string(REGEX REPLACE "^src/" "" name ${dir})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${name} SYMBOLIC)

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELNOR_LAYERS ${target})
  set_property(TARGET ${target} PROPERTY VELNOR_LAYER_DIR ${dir})
endfunction()

# velnor_write_layers(<file>): the layers as built, one line each: target,
# folder, and the layers it links directly. docs/ARCHITECTURE.md shows the
# same lines; a test compares the two, so the picture cannot drift.
function(velnor_write_layers file)
  get_property(layers GLOBAL PROPERTY VELNOR_LAYERS)
  set(text "")
  foreach(layer IN LISTS layers)
    get_property(dir TARGET ${layer} PROPERTY VELNOR_LAYER_DIR)
    get_property(links TARGET ${layer} PROPERTY INTERFACE_LINK_LIBRARIES)
    set(below "")
    foreach(link IN LISTS links)
      if(link IN_LIST layers)
        list(APPEND below ${link})
      endif()
    endforeach()
    if(below)
      list(JOIN below " " below)
    else()
      set(below "-")
    endif()
    string(APPEND text "${layer} ${dir}: ${below}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

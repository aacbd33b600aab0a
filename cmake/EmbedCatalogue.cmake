# Compiles the tool catalogue's JSON files into the server so the program
# needs no data files at run time.
function(velnor_embed_catalogue target dir)
  file(GLOB json_files CONFIGURE_DEPENDS ${dir}/*.json)
  list(SORT json_files)
  set(out ${CMAKE_BINARY_DIR}/generated/CatalogueData.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DFILES=${json_files}"
            -P ${CMAKE_SOURCE_DIR}/cmake/GenerateCatalogueData.cmake
    DEPENDS ${json_files} ${CMAKE_SOURCE_DIR}/cmake/GenerateCatalogueData.cmake
    COMMENT "Embedding the tool catalogue"
    VERBATIM)
  # A library of its own, without dependencies: a generated source of the
  # server's own target would be generated only once everything the server
  # links is built, and every server and test file would wait for it.
  add_library(${target}_catalogue STATIC ${out})
  target_include_directories(${target}_catalogue PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(${target}_catalogue PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${target} PUBLIC ${target}_catalogue)
endfunction()

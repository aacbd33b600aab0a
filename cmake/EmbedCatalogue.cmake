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
  target_sources(${target} PRIVATE ${out})
endfunction()

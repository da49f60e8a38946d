# quv_asset_table(OUTPUT_VAR <var> DIR <dist dir> FUNCTION <name>)
# Generates a .cpp holding the files under DIR as a Brotli table, served by quv::generated::<name>().
# The directory may not exist yet: the table is then empty and is generated again once it appears.
function(quv_asset_table)
  cmake_parse_arguments(ARG "" "OUTPUT_VAR;DIR;FUNCTION" "" ${ARGN})
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${ARG_DIR}/*")
  set(output "${CMAKE_BINARY_DIR}/generated/assets/${ARG_FUNCTION}.cpp")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated/assets")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND quv_asset_gen "${ARG_DIR}" "${output}" "${ARG_FUNCTION}"
    DEPENDS quv_asset_gen ${inputs}
    COMMENT "Embedding ${ARG_DIR} as ${ARG_FUNCTION}"
    VERBATIM)
  # Compiled on its own: it changes with every build of the page, and every table names its entries alike.
  set_source_files_properties("${output}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set(${ARG_OUTPUT_VAR} "${output}" PARENT_SCOPE)
endfunction()

# The program's help pages, copied into <build>/Tarvel/Help on every build.
set(help_pages Index.htm Configuration.htm DXCC.htm)
set(help_outputs)
foreach(page ${help_pages})
  add_custom_command(
    OUTPUT ${TARVEL_OUTPUT_DIR}/Help/${page}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/help/${page} ${TARVEL_OUTPUT_DIR}/Help/${page}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/${page}
    COMMENT "Copying the help page ${page}"
    VERBATIM)
  list(APPEND help_outputs ${TARVEL_OUTPUT_DIR}/Help/${page})
endforeach()
add_custom_target(help_pages ALL DEPENDS ${help_outputs})
if(TARGET tarvel)
  add_dependencies(tarvel help_pages)
endif()

# The country maps: one GIF per DXCC entity, painted by tools/countrymap from
# the geographic data here and the entity positions of the built DXCC.mdb.
set(countrymaps_stamp ${CMAKE_BINARY_DIR}/countrymaps.stamp)
add_custom_command(
    OUTPUT ${countrymaps_stamp}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:countrymap> --data ${CMAKE_CURRENT_SOURCE_DIR} --db ${DXCC_OUTPUT}
            --out ${TARVEL_OUTPUT_DIR}/Maps --stamp ${countrymaps_stamp}
    DEPENDS countrymap ${DXCC_OUTPUT}
            ${CMAKE_CURRENT_SOURCE_DIR}/world-atlas/countries-50m.json
            ${CMAKE_CURRENT_SOURCE_DIR}/world-atlas/land-50m.json
    COMMENT "Painting the country maps"
    VERBATIM)
add_custom_target(countrymaps ALL DEPENDS ${countrymaps_stamp})
if(TARGET tarvel)
  add_dependencies(tarvel countrymaps)
endif()

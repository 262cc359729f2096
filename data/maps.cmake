# The world-map window's pictures, painted by tools/maprender from the
# geographic data here into <build>/Tarvel/Maps on every build.
# The pictures fill the world-map window's picture (9060 by 4560 twips at 15
# twips a pixel), which spreads the 21600 by 10800 map units over its pixels.
set(maps_dir ${TARVEL_OUTPUT_DIR}/Maps)
set(maps_size 604x304)
set(maps_outputs
    ${maps_dir}/world.bmp ${maps_dir}/continents7.bmp ${maps_dir}/continents6.bmp
    ${maps_dir}/cqzones.bmp ${maps_dir}/ituzones.bmp ${maps_dir}/ituregions.bmp
    ${maps_dir}/gridfields.bmp)
# Each picture also at twice its size, for screens of device-pixel ratio 2.
set(maps_doubled)
foreach(picture ${maps_outputs})
  string(REPLACE ".bmp" "@2x.bmp" doubled ${picture})
  list(APPEND maps_doubled ${doubled})
endforeach()
list(APPEND maps_outputs ${maps_doubled})
set(maps_inputs
    ${CMAKE_CURRENT_SOURCE_DIR}/world-atlas/countries-50m.json
    ${CMAKE_CURRENT_SOURCE_DIR}/world-atlas/land-50m.json
    ${CMAKE_CURRENT_SOURCE_DIR}/world-atlas/continents.txt
    ${CMAKE_CURRENT_SOURCE_DIR}/zones/cqzones.geojson
    ${CMAKE_CURRENT_SOURCE_DIR}/zones/ituzones.geojson
    ${CMAKE_CURRENT_SOURCE_DIR}/ituregions.txt)
add_custom_command(
    OUTPUT ${maps_outputs}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:maprender> --data ${CMAKE_CURRENT_SOURCE_DIR} --out ${maps_dir} --size ${maps_size}
    DEPENDS maprender ${maps_inputs}
    COMMENT "Painting the world-map pictures"
    VERBATIM)
add_custom_target(maps ALL DEPENDS ${maps_outputs})
if(TARGET tarvel)
  add_dependencies(tarvel maps)
endif()

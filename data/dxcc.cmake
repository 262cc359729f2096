# DXCC.mdb: the country file becomes the Master table of a seed database,
# then the program's own regeneration builds the derived tables from it.
set(DXCC_COUNTRY_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cty.csv)
set(DXCC_SEED ${CMAKE_BINARY_DIR}/dxcc-seed/Seed.mdb)
set(DXCC_OUTPUT ${TARVEL_OUTPUT_DIR}/Databases/DXCC.mdb)
set(DXCC_VERSION "cty-20230502")

if(NOT EXISTS ${DXCC_COUNTRY_FILE})
  message(FATAL_ERROR "The DXCC seed ${DXCC_COUNTRY_FILE} is missing")
endif()
file(SIZE ${DXCC_COUNTRY_FILE} dxcc_country_file_size)
if(dxcc_country_file_size EQUAL 0)
  message(FATAL_ERROR "The DXCC seed ${DXCC_COUNTRY_FILE} is empty")
endif()

# Where a call district or a location that splits an entity by zones lies and
# every location's UTC offset: the call-district tables under districts/, the
# zone and country shapes here; the towns of Debian's libtimezonemap-data with
# their admin-1 regions and the zones' principal towns of tzdata, each with
# its time zone (for the countries of region-zones.txt, its region's), whose
# standard offset tzdata gives; the ISO 3166 table of
# iso-codes. The locations whose offset differs from the country file's are
# printed and listed in DXCC_CHANGED_OFFSETS.
set(DXCC_TOWNS /usr/share/libtimezonemap/ui/cities15000.txt)
set(DXCC_REGIONS /usr/share/libtimezonemap/ui/admin1Codes.txt)
file(GLOB DXCC_DISTRICT_TABLES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/districts/*.txt)
set(DXCC_ZONE_TABLE /usr/share/zoneinfo/zone1970.tab)
set(DXCC_ISO_CODES /usr/share/iso-codes/json/iso_3166-1.json)
set(DXCC_CHANGED_OFFSETS ${CMAKE_BINARY_DIR}/dxcc-seed/ChangedOffsets.txt)
foreach(pair "${DXCC_TOWNS}|libtimezonemap-data" "${DXCC_REGIONS}|libtimezonemap-data" "${DXCC_ZONE_TABLE}|tzdata" "${DXCC_ISO_CODES}|iso-codes")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 f)
  list(GET pair 1 package)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: install the Debian package ${package} (scripts/install-deps.sh)")
  endif()
endforeach()

add_custom_command(
  OUTPUT ${DXCC_SEED}
  BYPRODUCTS ${DXCC_CHANGED_OFFSETS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dxcc-seed
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:tarvel-seedbuilder> ${DXCC_COUNTRY_FILE} ${DXCC_SEED} ${DXCC_VERSION}
          ${CMAKE_CURRENT_SOURCE_DIR} ${DXCC_TOWNS} ${DXCC_REGIONS} ${DXCC_ZONE_TABLE} ${DXCC_ISO_CODES} ${DXCC_CHANGED_OFFSETS}
  DEPENDS tarvel-seedbuilder ${DXCC_COUNTRY_FILE} ${DXCC_TOWNS} ${DXCC_REGIONS} ${DXCC_ZONE_TABLE} ${DXCC_ISO_CODES}
          ${DXCC_DISTRICT_TABLES} ${CMAKE_CURRENT_SOURCE_DIR}/lone-islands.txt ${CMAKE_CURRENT_SOURCE_DIR}/region-zones.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/world-atlas/countries-50m.json
          ${CMAKE_CURRENT_SOURCE_DIR}/zones/cqzones.geojson ${CMAKE_CURRENT_SOURCE_DIR}/zones/ituzones.geojson
  COMMENT "Building the DXCC seed from cty.csv"
  VERBATIM)
add_custom_command(
  OUTPUT ${DXCC_OUTPUT}
  COMMAND $<TARGET_FILE:tarvel-dxccrebuild> ${DXCC_SEED} ${CMAKE_BINARY_DIR}/dxcc-stage ${DXCC_OUTPUT} ${DXCC_VERSION}
  DEPENDS tarvel-dxccrebuild ${DXCC_SEED}
  COMMENT "Regenerating the derived tables of DXCC.mdb"
  VERBATIM)
add_custom_target(dxcc_database ALL DEPENDS ${DXCC_OUTPUT})
add_dependencies(tarvel dxcc_database)

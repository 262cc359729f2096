# libnova ships no CMake package file: its header and library, as Nova::Nova.
find_path(Nova_INCLUDE_DIR libnova/libnova.h)
find_library(Nova_LIBRARY nova)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Nova REQUIRED_VARS Nova_LIBRARY Nova_INCLUDE_DIR)
mark_as_advanced(Nova_INCLUDE_DIR Nova_LIBRARY)
if(Nova_FOUND AND NOT TARGET Nova::Nova)
  add_library(Nova::Nova UNKNOWN IMPORTED)
  set_target_properties(Nova::Nova PROPERTIES IMPORTED_LOCATION "${Nova_LIBRARY}"
                                              INTERFACE_INCLUDE_DIRECTORIES "${Nova_INCLUDE_DIR}")
endif()

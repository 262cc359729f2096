# Run as a script (cmake -P) at build time: fails when a source or header of
# FOLDER includes a path with a ".." part or an absolute one. Such an include
# reaches another folder past the include roots that hold a library to its
# layer. Touches STAMP when every include is a plain one.
file(GLOB_RECURSE files ${FOLDER}/*.cpp ${FOLDER}/*.h)
list(SORT files)
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
      set(path ${CMAKE_MATCH_1})
      if(path MATCHES "^/" OR path MATCHES "(^|/)\\.\\.(/|$)")
        file(RELATIVE_PATH shown ${ROOT} ${f})
        string(APPEND bad "\n  ${shown}: #include ${path}")
      endif()
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "an include may not leave its folder by \"..\" or an absolute path; "
                      "include \"<folder>/<file>.h\" of a folder the layer may see:${bad}")
endif()
file(TOUCH ${STAMP})

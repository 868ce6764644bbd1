# Fails when a source file under DIR includes a path with a ".." part. Such
# an include climbs out of its folder to a header the library's links do
# not show it; the compiler finds it beside the file all the same, so this
# check refuses it instead.
file(GLOB_RECURSE files ${DIR}/*.cpp ${DIR}/*.h)
set(found "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?\\.\\.[/\">]")
      file(RELATIVE_PATH rel ${DIR} ${f})
      string(APPEND found "  ${rel}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "An include climbs out of its folder; name the header from its "
                      "library's root (\"ui/core/View.h\") instead:\n${found}")
endif()

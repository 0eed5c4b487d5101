# The executable carries its version record: product and the project version.
file(READ ${EXECUTABLE} binary HEX)
foreach(line "Product: Kovrel" "Version: ${VERSION}")
  string(HEX "${line}\n" wanted)
  string(FIND "${binary}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "'${line}' is not in ${EXECUTABLE}")
  endif()
endforeach()

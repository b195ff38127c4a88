# Writes a Qt resource list of every file the page build produced, so the
# resource compiler embeds exactly what Vite emitted (file names carry hashes
# and change from build to build). Run with -DDIST=<dir> -DQRC=<file>.
file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "the page build produced no files in ${DIST}")
endif()
set(body "<RCC>\n  <qresource prefix=\"/ui\">\n")
foreach(f IN LISTS files)
  string(APPEND body "    <file alias=\"${f}\">${DIST}/${f}</file>\n")
endforeach()
string(APPEND body "  </qresource>\n</RCC>\n")
file(WRITE "${QRC}" "${body}")

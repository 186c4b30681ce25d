# Runs one tool (ca65 or ld65) and fails the build when it prints a warning,
# so the demo cartridge always assembles cleanly.
#   cmake -DTOOL=<program> -DARGS=<;-list> -P assemble.cmake
execute_process(
  COMMAND "${TOOL}" ${ARGS}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(out)
  message("${out}")
endif()
if(err)
  message("${err}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed (${result})")
endif()
string(TOLOWER "${out}${err}" text)
if(text MATCHES "warning")
  message(FATAL_ERROR "${TOOL} printed warnings; the demo must build cleanly")
endif()

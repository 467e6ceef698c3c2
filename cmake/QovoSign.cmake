# Authenticode-signs a Windows executable with osslsigncode, deterministically:
# the same input, key, certificate and signing time give the same bytes.
#   cmake -DIN=<exe> -DOUT=<signed exe> -DSETTINGS=<file> -P QovoSign.cmake
# The settings file holds one NAME=value a line: KEY and CERT (PEM files),
# OSSLSIGNCODE, OPENSSL, and optionally TIME (a Unix time) and DESCRIPTION
# (the signed program's name). It is read as data, never as CMake code.
# OUT may name IN: the signed file then replaces it. The signing time is TIME
# when given, else SOURCE_DATE_EPOCH from the environment, else the start of
# the certificate's validity; never the clock, which would change the bytes.
if(SETTINGS)
  file(READ "${SETTINGS}" settings)
  foreach(v IN ITEMS KEY CERT OSSLSIGNCODE OPENSSL TIME DESCRIPTION)
    if(settings MATCHES "(^|\n)${v}=([^\n]*)")
      set(${v} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()
foreach(v IN ITEMS IN OUT KEY CERT OSSLSIGNCODE OPENSSL)
  if("${${v}}" STREQUAL "")
    message(FATAL_ERROR "QovoSign.cmake: ${v} is not set")
  endif()
endforeach()

if("${TIME}" STREQUAL "")
  set(TIME "$ENV{SOURCE_DATE_EPOCH}")
endif()
if("${TIME}" STREQUAL "")
  execute_process(COMMAND "${OPENSSL}" x509 -in "${CERT}" -noout -startdate
                  OUTPUT_VARIABLE start RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT start MATCHES "^notBefore=(.+)$")
    message(FATAL_ERROR "QovoSign.cmake: cannot read the validity of ${CERT}")
  endif()
  execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s
                  OUTPUT_VARIABLE TIME RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "QovoSign.cmake: cannot convert '${CMAKE_MATCH_1}' to a time")
  endif()
endif()
if(NOT TIME MATCHES "^[0-9]+$")
  message(FATAL_ERROR "QovoSign.cmake: signing time '${TIME}' is not a Unix time")
endif()

if("${DESCRIPTION}" STREQUAL "")
  get_filename_component(DESCRIPTION "${OUT}" NAME_WE)
endif()
set(tmp "${OUT}.signing")
file(REMOVE "${tmp}")
execute_process(COMMAND "${OSSLSIGNCODE}" sign -certs "${CERT}" -key "${KEY}" -h sha256 -n "${DESCRIPTION}"
                        -time "${TIME}" -in "${IN}" -out "${tmp}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "osslsigncode could not sign ${IN}:\n${out}")
endif()
file(CHMOD "${tmp}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${tmp}" "${OUT}")

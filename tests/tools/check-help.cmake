# Every tools/*.sh answers --help and -h with its usage on standard output,
# exit code 0, and does nothing else: no build tree, no Wine prefix, no file
# in the directory it runs in.
#   cmake -DTOP=<source tree> -DWORK=<scratch directory> -P check-help.cmake
file(GLOB scripts ${TOP}/tools/*.sh)
if(NOT scripts)
  message(FATAL_ERROR "no scripts in ${TOP}/tools")
endif()
set(failures "")
foreach(script ${scripts})
  get_filename_component(name ${script} NAME)
  foreach(arg --help -h)
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK})
    # Everything a script could create points into WORK.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env BUILD_DIR=${WORK}/build WINEPREFIX=${WORK}/wineprefix HOME=${WORK}/home
              bash ${script} ${arg}
      WORKING_DIRECTORY ${WORK}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
      TIMEOUT 20)
    file(GLOB left RELATIVE ${WORK} ${WORK}/*)
    if(NOT rc STREQUAL "0")
      string(APPEND failures "${name} ${arg}: exit status ${rc}\n")
    endif()
    string(FIND "${out}" "tools/${name}" at)
    if(at EQUAL -1)
      string(APPEND failures "${name} ${arg}: no usage line 'tools/${name}' in: ${out}\n")
    endif()
    if(NOT err STREQUAL "")
      string(APPEND failures "${name} ${arg}: wrote to standard error: ${err}\n")
    endif()
    if(left)
      string(APPEND failures "${name} ${arg}: left ${left}\n")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH scripts count)
message(STATUS "${count} scripts answer --help and -h")

# Helpers of the SDK checks (cmake -P scripts).

# sdk_run(<what> <command>...): runs the command, stops the check with its
# output when it fails.
function(sdk_run what)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
endfunction()

# sdk_check_stub(<exe> <work dir> <version> <package>...): runs the stub under
# Wine (WINE_RUN) to show its version and to extract every package into a
# new directory, and compares what it wrote with the packages.
function(sdk_check_stub exe work version)
  execute_process(COMMAND ${WINE_RUN} ${exe} --silent --version
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "${version}")
    message(FATAL_ERROR "${exe} --version gave ${rc}: '${out}' '${err}', not ${version}")
  endif()
  set(dest ${work}/extracted)
  file(REMOVE_RECURSE ${dest})
  string(REPLACE "/" "\\" windows_dest "Z:${dest}")
  sdk_run("${exe} --silent --extract" ${WINE_RUN} ${exe} --silent --extract --path ${windows_dest})
  foreach(p ${ARGN})
    get_filename_component(name ${p} NAME)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${p} ${dest}/${name} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${exe} did not extract ${name} as it was given")
    endif()
  endforeach()
endfunction()

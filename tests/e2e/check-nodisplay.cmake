# A stub run without an X display, started from Linux, as Wine runs a
# program where nobody can see a window: what would have been a box comes
# on standard error with the same exit code, at once.
#   cmake -DEMULATOR=<wine runner> -DSTUB=<exe> -P check-nodisplay.cmake
# Wine's desktop takes the display state of the process that starts it, and
# ends soon after its last client: a run without a display beside runs with
# one would spoil either. So this runs in a Wine prefix and server of its own
# (the test's WINEPREFIX), which never sees the display.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${EMULATOR} cmd /c exit 0 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Wine did not start: ${rc}")
endif()
# Each case: the argument, the exit code, what standard error holds.
set(cases
  "--slient|2|QovoStub.exe: error: Unknown option \"--slient\""
  "--version|0|Version: 1.2.0r42")
foreach(c ${cases})
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 arg)
  list(GET c 1 want_rc)
  list(GET c 2 want_err)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${EMULATOR} ${STUB} ${arg}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT rc EQUAL want_rc)
    message(SEND_ERROR "${arg}: exit code ${rc}, expected ${want_rc}; standard error:\n${err}")
  endif()
  string(FIND "${err}" "${want_err}" at)
  if(at LESS 0)
    message(SEND_ERROR "${arg}: standard error lacks '${want_err}':\n${err}")
  endif()
endforeach()

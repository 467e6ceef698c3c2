# Runs as deployment tools make them: no window anybody sees, the switches
# other installers use, the installer's own log, a failure that names its
# package, the verbose summary in a redirected standard output. Installs
# share the stub's mutex and the Windows Installer; no box is shown.
# A setup whose build gives it a default log and the Windows Installer's
# exit codes: the failing fixture, so that its exit code tells.
qovo_add_stub(stub-defaults PACKAGES amd64=${QOVO_E2E_OUT}/fixtures/Fail.msi
              DEFAULT_LOG_FILE "%TEMP%\\qovo-default.log" MSI_EXIT_CODES ON)
qovo_add_e2e(unattended SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-unattended.cpp STUBS stub-fail stub-defaults
             LOCKS qovostub)

# Without a display: a run started from Linux with DISPLAY unset (a Windows
# parent cannot take the display from its child).
add_test(NAME e2e.nodisplay
         COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DSTUB=$<TARGET_FILE:QovoStub>
                 -P ${CMAKE_CURRENT_LIST_DIR}/check-nodisplay.cmake)
set_tests_properties(e2e.nodisplay PROPERTIES TIMEOUT 600
                     ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-nodisplay")

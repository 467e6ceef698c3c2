# What the executable is made of: imports only the system DLLs the design
# links directly (no C runtime, none of the lazily bound libraries), no
# dynamic initialisers, and byte-identical output from identical inputs.
add_test(NAME e2e.image.QovoStub
         COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:QovoStub> -DOBJDUMP=${CMAKE_OBJDUMP} -DNM=
                 "-DLIBS=$<TARGET_FILE:pryx>;$<TARGET_FILE:pryx-nocrt>;$<TARGET_FILE:qovo-installer>" -P ${CMAKE_SOURCE_DIR}/tests/nocrt/check-nocrt-image.cmake)

# The same product twice, from separate build directories of their own (the
# version block names the file, so both name the same one).
get_target_property(demo_packages qovo-demo-packages QOVO_PACKAGES)
qovo_add_stub(stub-repro-a PACKAGES ${demo_packages} VERSION 3.1.4.15 ORIGINAL_FILENAME Setup.exe)
qovo_add_stub(stub-repro-b PACKAGES ${demo_packages} VERSION 3.1.4.15 ORIGINAL_FILENAME Setup.exe)
add_test(NAME e2e.image.ReproducibleBuild
         COMMAND ${CMAKE_COMMAND} -E compare_files $<TARGET_FILE:stub-repro-a> $<TARGET_FILE:stub-repro-b>)

# The build refuses packages that would not fit a 32-bit process (a sparse
# file stands in for the oversized package).
set(big ${QOVO_E2E_OUT}/oversized/oversized.cab)
add_test(NAME e2e.image.PayloadLimit
         COMMAND sh -c "mkdir -p \"$(dirname \"$1\")\" && truncate -s 1073741825 \"$1\" && \"$2\" \"$3\" --package \"any=$1\" --splash \"$4/splash.png\" --icon \"$4/QovoStub.ico\" --cert \"$4/demo-cert.der\" --version 1.0.0.0 --manifest \"$5\" --out \"$1.gen\"; rc=$?; rm -f \"$1\"; exit $rc"
                 _ ${big} ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mkstubres.py ${QOVO_ASSETS_DIR}
                 ${QOVO_INSTALLER_ENTRY_DIR}/QovoStub.manifest)
set_tests_properties(e2e.image.PayloadLimit PROPERTIES
  PASS_REGULAR_EXPRESSION "mkstubres: the packages come to 1073741825 bytes; a stub carries at most 1073741824 bytes")

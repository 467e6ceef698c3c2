# What the executable is made of: imports only the system DLLs the design
# links directly (no C runtime, none of the lazily bound libraries), no
# dynamic initialisers, and byte-identical output from identical inputs.
add_test(NAME e2e.image.QovoStub
         COMMAND ${CMAKE_COMMAND} -DEXE=${QOVO_STUB_DIR}/QovoStub.exe -DOBJDUMP=${CMAKE_OBJDUMP} -DNM=
                 "-DLIBS=$<TARGET_FILE:pryx>;$<TARGET_FILE:pryx-nocrt>;$<TARGET_FILE:qovo-installer>" -P ${CMAKE_SOURCE_DIR}/tests/nocrt/check-nocrt-image.cmake)

# The same product twice, from separate build directories of their own.
qovo_add_stub(stub-repro-a PACKAGES ${QOVO_DEMO_PACKAGES} VERSION 3.1.4.15)
qovo_add_stub(stub-repro-b PACKAGES ${QOVO_DEMO_PACKAGES} VERSION 3.1.4.15)
add_test(NAME e2e.image.ReproducibleBuild
         COMMAND ${CMAKE_COMMAND} -E compare_files ${QOVO_STUB_DIR}/stub-repro-a.exe ${QOVO_STUB_DIR}/stub-repro-b.exe)

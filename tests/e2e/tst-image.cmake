# What the executable is made of: imports only the system DLLs the design
# links directly (no C runtime, none of the lazily bound libraries), no
# dynamic initialisers, and byte-identical output from identical inputs.
add_test(NAME e2e.image.QovoStub
         COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:QovoStub> -DOBJDUMP=${CMAKE_OBJDUMP} -DNM=
                 "-DLIBS=$<TARGET_FILE:pryx>;$<TARGET_FILE:pryx-nocrt>;$<TARGET_FILE:qovostub-units>" -P ${CMAKE_SOURCE_DIR}/tests/nocrt/check-nocrt-image.cmake)

# The same product twice, from separate build directories of their own.
get_target_property(demo_packages qovo-demo-packages QOVO_PACKAGES)
qovo_add_stub(stub-repro-a PACKAGES ${demo_packages} VERSION 3.1.4.15)
qovo_add_stub(stub-repro-b PACKAGES ${demo_packages} VERSION 3.1.4.15)
add_test(NAME e2e.image.ReproducibleBuild
         COMMAND ${CMAKE_COMMAND} -E compare_files $<TARGET_FILE:stub-repro-a> $<TARGET_FILE:stub-repro-b>)

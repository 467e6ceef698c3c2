# The hostile-environment catalogue: long and many arguments, odd paths and
# names, broken temporary-directory variables, a current directory that is
# gone, a full disk and a read-only target. The two file systems come from a
# fixture that mounts them before the suite and unmounts them after it.
set(fx ${QOVO_E2E_OUT}/fixtures)
set(mkfixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/mkfixtures.py)
add_custom_command(OUTPUT ${fx}/bulk1.cab
  COMMAND ${Python3_EXECUTABLE} ${mkfixtures} bulk 1 ${fx}/bulk1.cab
  DEPENDS ${mkfixtures} COMMENT "Making the 1 MiB disk-full fixture package" VERBATIM)
file(CONFIGURE OUTPUT ${fx}/small.cab CONTENT "A small cabinet that fits the full disk.\n")

# Package 0 fits the 512 KiB drive, package 1 does not.
qovo_add_stub(stub-diskfull PACKAGES any=${fx}/small.cab any=${fx}/bulk1.cab)

qovo_add_e2e(hostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-hostile.cpp STUBS stub-diskfull
  PROPERTIES FIXTURES_REQUIRED hostile-fs)

set(hostile_area ${QOVO_E2E_OUT}/hostile-fs)
add_test(NAME e2e.hostile-fs.mount
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/hostile-fs.sh mount ${hostile_area} ${CMAKE_BINARY_DIR}/wineprefix)
add_test(NAME e2e.hostile-fs.umount
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/hostile-fs.sh umount ${hostile_area} ${CMAKE_BINARY_DIR}/wineprefix)
set_tests_properties(e2e.hostile-fs.mount PROPERTIES FIXTURES_SETUP hostile-fs FIXTURES_REQUIRED wine-prefix
                     RESOURCE_LOCK qovostub)
set_tests_properties(e2e.hostile-fs.umount PROPERTIES FIXTURES_CLEANUP hostile-fs RESOURCE_LOCK qovostub)

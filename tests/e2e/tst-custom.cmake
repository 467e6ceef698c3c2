# Customisation directory. The tests copy a stub next to a ".custom" of
# their own; the one with a text package stops at a box after the copy, so
# that the copy can be looked at before the cleanup.
set(fx ${QOVO_E2E_OUT}/fixtures)
file(MAKE_DIRECTORY ${fx})
file(CONFIGURE OUTPUT ${fx}/hold.txt CONTENT "A package nobody knows how to install.\n")
qovo_add_stub(stub-customhold PACKAGES any=${fx}/hold.txt)

qovo_add_e2e(custom SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-custom.cpp STUBS stub-cabonly stub-customhold LOCKS qovostub)

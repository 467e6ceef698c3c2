# The command line is handled before the single-instance mutex; the boxes
# only share the display.
qovo_add_e2e(cmdline SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-cmdline.cpp LOCKS display)

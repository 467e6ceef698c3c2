qovo_add_e2e(cmdline SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-cmdline.cpp)

# Which system libraries a run loads, read from Wine's loader trace.
qovo_add_e2e(lazy SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-lazy.cpp STUBS stub-cabonly LOCKS qovostub)

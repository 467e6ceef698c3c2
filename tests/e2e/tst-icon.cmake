# The default icon as the resource loader and the shell read it.
qovo_add_e2e(icon SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-icon.cpp)
target_link_libraries(e2e_icon PRIVATE shell32 gdi32)

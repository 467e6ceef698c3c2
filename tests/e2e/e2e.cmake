# End-to-end tests: Windows gtest programs that start a real QovoStub.exe
# (or a fixture stub) under Wine and check what a user or script sees.
# What the programs share is named by ctest resource locks, so that only
# programs that share nothing run side by side:
#   qovostub  the prefix's single-instance mutex, Windows Installer service
#             and certificate store: every run of a stub that gets past its
#             command line
#   display   the picture on the X display, for programs that take
#             screenshots or show boxes where such a screenshot may see them
if(NOT TARGET QovoStub)
  return()
endif()

add_library(qovo-e2e-util STATIC ${CMAKE_CURRENT_LIST_DIR}/e2e-util.cpp)
target_include_directories(qovo-e2e-util PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qovo-e2e-util PUBLIC pryx-test-program gtest msi user32 advapi32 crypt32 shlwapi)

set(QOVO_E2E_FIXTURES ${CMAKE_CURRENT_LIST_DIR}/fixtures)
set(QOVO_E2E_OUT ${CMAKE_BINARY_DIR}/e2e)
file(MAKE_DIRECTORY ${QOVO_E2E_OUT})

# qovo_add_e2e(<name> SOURCES ... [STUBS target...] [LOCKS lock...] [PROPERTIES name value...])
# The program e2e_<name>, registered as the test e2e.<name>, holding LOCKS
# (by default all of the above) while it runs, with PROPERTIES besides. The
# tests find the stubs and their scratch area through QOVO_BUILD_DIR.
function(qovo_add_e2e name)
  cmake_parse_arguments(E "" "" "SOURCES;STUBS;LOCKS;PROPERTIES" ${ARGN})
  if(NOT DEFINED E_LOCKS)
    set(E_LOCKS qovostub display)
  endif()
  set(tgt e2e_${name})
  add_executable(${tgt} ${E_SOURCES})
  target_link_libraries(${tgt} PRIVATE qovo-e2e-util pryx-gtest-main-win)
  add_dependencies(${tgt} QovoStub ${E_STUBS})
  set(props ENVIRONMENT "QOVO_BUILD_DIR=${CMAKE_BINARY_DIR}")
  # The programs behind the locks make the longest chain of the run: first
  # in line.
  foreach(lock ${E_LOCKS})
    list(APPEND props RESOURCE_LOCK ${lock} COST 1000)
  endforeach()
  pryx_add_gtest(${tgt} NAME e2e.${name} PROPERTIES ${props} ${E_PROPERTIES})
endfunction()

file(GLOB e2e_cmake CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst-*.cmake)
foreach(f ${e2e_cmake})
  include(${f})
endforeach()

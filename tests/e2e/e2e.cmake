# End-to-end tests: Windows gtest programs that start a real QovoStub.exe
# (or a fixture stub) under Wine and check what a user or script sees.
# They share one prefix, one single-instance mutex and one Windows Installer
# service, so they take the "qovostub" lock and never run side by side.
if(NOT TARGET QovoStub)
  return()
endif()

add_library(qovo-e2e-util STATIC ${CMAKE_CURRENT_LIST_DIR}/e2e-util.cpp)
target_include_directories(qovo-e2e-util PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qovo-e2e-util PUBLIC gtest msi user32 advapi32 crypt32 shlwapi)
target_compile_options(qovo-e2e-util PRIVATE ${PRYX_WARNINGS})

set(QOVO_E2E_FIXTURES ${CMAKE_CURRENT_LIST_DIR}/fixtures)
set(QOVO_E2E_OUT ${CMAKE_BINARY_DIR}/e2e)
file(MAKE_DIRECTORY ${QOVO_E2E_OUT})

# qovo_add_e2e(<name> SOURCES ... [STUBS target...] [PROPERTIES name value ...])
# The tests find the stubs and their scratch area through QOVO_BUILD_DIR;
# PROPERTIES are added to every test of the program.
function(qovo_add_e2e name)
  cmake_parse_arguments(E "" "" "SOURCES;STUBS;PROPERTIES" ${ARGN})
  set(tgt e2e_${name})
  add_executable(${tgt} ${E_SOURCES})
  target_link_libraries(${tgt} PRIVATE qovo-e2e-util pryx-gtest-main-win)
  target_compile_options(${tgt} PRIVATE ${PRYX_WARNINGS})
  target_link_options(${tgt} PRIVATE ${PRYX_TEST_LINK_FLAGS})
  add_dependencies(${tgt} QovoStub ${E_STUBS})
  gtest_discover_tests(${tgt} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "e2e."
                       PROPERTIES TIMEOUT 600 RESOURCE_LOCK qovostub ENVIRONMENT "QOVO_BUILD_DIR=${CMAKE_BINARY_DIR}"
                                  ${E_PROPERTIES})
endfunction()

file(GLOB e2e_cmake CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst-*.cmake)
foreach(f ${e2e_cmake})
  include(${f})
endforeach()

# Extra wiring of the Windows suites.

# The loader suite runs from a directory of its own, beside a DLL that has a
# system DLL's name ("version.dll") and a marker export: the planting that
# RTLdrLoadSystem must not fall for.
if(TARGET win_tst-ldr)
  set(ldr_dir ${CMAKE_CURRENT_BINARY_DIR}/ldr-plant)
  set_target_properties(win_tst-ldr PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ldr_dir})
  add_library(tst-plant-version SHARED ${CMAKE_CURRENT_LIST_DIR}/plant/plantdll.cpp)
  set_target_properties(tst-plant-version PROPERTIES
    OUTPUT_NAME version PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ldr_dir})
  target_link_options(tst-plant-version PRIVATE -static)
  add_dependencies(win_tst-ldr tst-plant-version)

  # Wine prefers its built-in DLLs, which would hide the planting; the test
  # asks for the native one first. The tests are only known at ctest time,
  # so their property is set by a file that ctest reads after the discovered
  # list.
  set(ldr_env_file ${CMAKE_CURRENT_BINARY_DIR}/win_tst-ldr_env.cmake)
  file(WRITE ${ldr_env_file}
    "set_tests_properties(win.LdrPlanted.SystemLoadIgnoresPlantedDll PROPERTIES ENVIRONMENT \"WINEDLLOVERRIDES=mscoree,mshtml=\\\\;version=n,b\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ldr_env_file})
endif()


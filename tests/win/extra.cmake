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

  # Wine prefers its built-in DLLs, which would hide the planting; the
  # planting case asks for the native one first, in a run of its own so
  # that the other cases keep Wine's usual choice.
  pryx_gtest_shard(win_tst-ldr planted FILTER LdrPlanted.SystemLoadIgnoresPlantedDll
                   PROPERTIES ENVIRONMENT "WINEDLLOVERRIDES=mscoree,mshtml=\\;version=n,b")
endif()

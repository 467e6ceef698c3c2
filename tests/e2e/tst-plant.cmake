# DLL planting: a marker DLL copied under system library names beside the
# stub and in its current directory, and a naive program as the control.
add_library(qovo-plant-marker SHARED ${CMAKE_CURRENT_LIST_DIR}/plant/plantmarker.cpp)
set_target_properties(qovo-plant-marker PROPERTIES PREFIX "")
target_compile_options(qovo-plant-marker PRIVATE -ffreestanding -fno-exceptions -fno-rtti
                       -fno-asynchronous-unwind-tables -fno-stack-protector)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(plant_entry _DllMain@12)
else()
  set(plant_entry DllMain)
endif()
target_link_options(qovo-plant-marker PRIVATE -nostdlib -nostartfiles -Wl,-e,${plant_entry})
target_link_libraries(qovo-plant-marker PRIVATE pryx-warnings kernel32)

add_executable(qovo-plant-naive ${CMAKE_CURRENT_LIST_DIR}/plant/naive.cpp)
target_compile_options(qovo-plant-naive PRIVATE -municode)
target_link_options(qovo-plant-naive PRIVATE -municode)
target_link_libraries(qovo-plant-naive PRIVATE pryx-test-program)

qovo_add_e2e(plant SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst-plant.cpp STUBS stub-race qovo-plant-marker qovo-plant-naive)
target_compile_definitions(e2e_plant PRIVATE QOVO_PLANT_DLL="$<TARGET_FILE:qovo-plant-marker>"
  QOVO_PLANT_NAIVE="$<TARGET_FILE:qovo-plant-naive>"
  QOVO_LAZY_DEF="${QOVO_INSTALLER_ENTRY_DIR}/QovoStubLazyLoad.def")

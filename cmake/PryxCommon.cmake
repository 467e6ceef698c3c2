# Flags shared by every target of a configuration.
set(PRYX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(WIN32)
  # Everything that goes into QovoStub.exe is freestanding: no C or C++ runtime.
  set(PRYX_FREESTANDING_FLAGS
      -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
      -fno-threadsafe-statics -fstack-protector-strong -fno-ident -msse2 -mfpmath=sse
      # Size over speed everywhere but where a unit asks otherwise; one
      # section per function, so that the link drops what nothing calls.
      -Os -ffunction-sections)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  set(PRYX_TEST_LINK_FLAGS -static -fstack-protector-strong)
  set(PRYX_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)
  # The stub's resource generators; found here so that every directory sees it.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
else()
  set(PRYX_FREESTANDING_FLAGS -fno-exceptions -fno-rtti)
  if(PRYX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "PRYX_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++-14)")
    endif()
    # Every unit gets the fuzzer's coverage hooks; only the targets link its main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  elseif(PRYX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

# Adds one test executable per source file matching GLOB; each links LIBS.
function(pryx_add_test_dir prefix glob)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${glob})
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    set(tgt ${prefix}_${name})
    add_executable(${tgt} ${src})
    target_compile_options(${tgt} PRIVATE ${PRYX_WARNINGS})
    target_link_libraries(${tgt} PRIVATE ${T_LIBS})
    if(WIN32)
      target_link_options(${tgt} PRIVATE ${PRYX_TEST_LINK_FLAGS})
    endif()
    gtest_discover_tests(${tgt} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         TEST_PREFIX "${prefix}." PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# Links a Windows executable the way QovoStub.exe is linked: no C runtime,
# no toolchain start files, our own entry point, no time stamp (so that two
# builds from the same inputs give the same bytes), and only the system
# libraries named here in its import table. LIBS are static libraries of the
# program's own, linked before the runtime.
function(pryx_link_nocrt_exe target)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES "${L_LIBS}")
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,--subsystem,windows
                      -Wl,-e,_rtNoCrtExeEntry -Wl,--no-insert-timestamp -Wl,--build-id=none
                      -Wl,--gc-sections)
  # pryx-nocrt and pryx need each other (memcpy one way, the start-up's
  # UTF-16 conversion and argument splitting the other way).
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,pryx-nocrt,pryx>" kernel32 ntdll advapi32)
endfunction()

# Build settings of the tree, carried by INTERFACE targets: a target links
# the ones that describe it, and nothing is set for a whole directory.
#   pryx-warnings       the warning set of our own code
#   pryx-platform       how our code sees the platform headers (pryx passes it on)
#   pryx-freestanding   code that goes into QovoStub.exe: no C or C++ runtime
#   pryx-lto            freestanding code that a no-CRT link optimises as a
#                       whole (Windows build; the tests link its plain code)
#   pryx-sanitize       AddressSanitizer and UndefinedBehaviorSanitizer when
#                       PRYX_SANITIZE is on (pryx passes it on)
#   pryx-test-program   a GoogleTest program of ours

add_library(pryx-warnings INTERFACE)
target_compile_options(pryx-warnings INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

add_library(pryx-platform INTERFACE)
add_library(pryx-freestanding INTERFACE)
add_library(pryx-lto INTERFACE)
add_library(pryx-sanitize INTERFACE)
add_library(pryx-test-program INTERFACE)
target_link_libraries(pryx-test-program INTERFACE pryx-warnings pryx-platform pryx-sanitize)
# The test programs' own sources take most of the build's time; the code
# under test keeps the flags of its configuration. On the host they are
# compiled without optimisation. The 32-bit Windows ones keep some (-O1,
# without debug information): unoptimised i686 code moves doubles through
# the x87 stack, which turns a signalling NaN into a quiet one before the
# code under test sees it.

if(WIN32)
  target_compile_definitions(pryx-platform INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  # Size over speed everywhere but where a unit asks otherwise; one section
  # per function, so that the link drops what nothing calls. A switch becomes
  # compares, not a table of addresses that each need a relocation.
  set(PRYX_FREESTANDING_FLAGS
      -ffreestanding -fno-exceptions -fno-rtti
      -fno-threadsafe-statics -fstack-protector-strong -fno-ident -msse2 -mfpmath=sse
      -Oz -ffunction-sections -fno-jump-tables)
  # A 32-bit program needs no unwind tables. A 64-bit one does: without them
  # the system cannot walk a frame while it dispatches an exception, and a
  # fault never reaches the program's filter.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(APPEND PRYX_FREESTANDING_FLAGS -fno-asynchronous-unwind-tables)
  endif()
  target_compile_options(pryx-freestanding INTERFACE ${PRYX_FREESTANDING_FLAGS})
  # The runtime and the installer carry their intermediate code beside the
  # machine code: a no-CRT program is optimised across units at its link
  # (about an eighth of its code goes), the test programs link the machine
  # code as it is. What replaces the C runtime stays out of it: the
  # compiler's own calls (memcpy, the stack probe) and the entry point must
  # be plain code that the link finds in the archive. One partition keeps
  # the symbols that assembly refers to in one unit.
  target_compile_options(pryx-lto INTERFACE -flto -ffat-lto-objects)
  set(PRYX_LTO_LINK_FLAGS -flto -flto-partition=one ${PRYX_FREESTANDING_FLAGS})
  # Every program names the Windows libraries it links: a program without a
  # C runtime takes none of CMake's default ones, and the test programs take
  # them from pryx-test-program.
  set(CMAKE_CXX_STANDARD_LIBRARIES "")
  # The no-CRT entry point as the linker sees it: 32-bit symbols carry a
  # leading underscore.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(PRYX_NOCRT_ENTRY _rtNoCrtExeEntry)
  else()
    set(PRYX_NOCRT_ENTRY rtNoCrtExeEntry)
  endif()
  target_compile_options(pryx-test-program INTERFACE -O1 -g0)
  target_link_options(pryx-test-program INTERFACE -static -fstack-protector-strong -fno-lto)
  target_link_libraries(pryx-test-program INTERFACE
      kernel32 user32 gdi32 winspool shell32 ole32 oleaut32 uuid comdlg32 advapi32)
else()
  target_compile_options(pryx-freestanding INTERFACE -fno-exceptions -fno-rtti)
  target_compile_options(pryx-test-program INTERFACE -O0)
  if(PRYX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "PRYX_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++-14)")
    endif()
    # Every unit gets the fuzzer's coverage hooks; only the targets link its main.
    target_compile_options(pryx-sanitize INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(pryx-sanitize INTERFACE -fsanitize=address,undefined)
  elseif(PRYX_SANITIZE)
    target_compile_options(pryx-sanitize INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(pryx-sanitize INTERFACE -fsanitize=address,undefined)
  endif()
endif()

# The stub's resource generators and the test driver.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(${CMAKE_CURRENT_LIST_DIR}/PryxTest.cmake)

# Links a Windows executable the way QovoStub.exe is linked: no C runtime,
# no toolchain start files, our own entry point, no time stamp (so that two
# builds from the same inputs give the same bytes), and only the system
# libraries named here in its import table. Its own sources are compiled
# freestanding. LIBS are static libraries of the program's own, linked
# before the runtime.
function(pryx_link_nocrt_exe target)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES "${L_LIBS}")
  target_link_libraries(${target} PRIVATE pryx-warnings pryx-platform pryx-freestanding)
  target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,--subsystem,windows
                      -Wl,-e,${PRYX_NOCRT_ENTRY} -Wl,--no-insert-timestamp -Wl,--build-id=none
                      -Wl,--gc-sections ${PRYX_LTO_LINK_FLAGS})
  # pryx-nocrt and pryx need each other (memcpy one way, the start-up's
  # UTF-16 conversion and argument splitting the other way).
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,pryx-nocrt,pryx>" kernel32 ntdll advapi32)
endfunction()

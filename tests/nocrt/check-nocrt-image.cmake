# Checks a program linked without the C runtime: it imports only system DLLs
# (no C runtime, no compiler support library), its constructor list is empty,
# and no object of the runtime libraries carries a constructor section.
# Arguments: EXE, OBJDUMP, NM, LIBS (list of static libraries).
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p ${EXE} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" dlls "${dump}")
set(allowed "KERNEL32.dll;kernel32.dll;ntdll.dll;ADVAPI32.dll;advapi32.dll")
foreach(line ${dlls})
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(FIND allowed "${dll}" idx)
  if(idx LESS 0)
    message(FATAL_ERROR "${EXE} imports ${dll}")
  endif()
endforeach()
if(NOT dlls)
  message(FATAL_ERROR "${EXE}: no imports found in the objdump output")
endif()

# The linker places -1, the constructors and 0 between ___CTOR_LIST__ and
# ___DTOR_LIST__, so an empty list is 8 bytes long.
execute_process(COMMAND ${NM} ${EXE} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
string(REGEX MATCH "([0-9a-fA-F]+) [A-Za-z] ___CTOR_LIST__" m1 "${syms}")
set(ctor ${CMAKE_MATCH_1})
string(REGEX MATCH "([0-9a-fA-F]+) [A-Za-z] ___DTOR_LIST__" m2 "${syms}")
set(dtor ${CMAKE_MATCH_1})
if(NOT ctor OR NOT dtor)
  message(FATAL_ERROR "${EXE}: constructor list symbols not found")
endif()
math(EXPR len "0x${dtor} - 0x${ctor}")
if(NOT len EQUAL 8)
  message(FATAL_ERROR "${EXE}: constructor list is ${len} bytes, expected 8 (dynamic initialisers present)")
endif()

foreach(lib ${LIBS})
  execute_process(COMMAND ${OBJDUMP} -h ${lib} OUTPUT_VARIABLE hdrs RESULT_VARIABLE rc)
  if(hdrs MATCHES "[ \t]\\.ctors")
    message(FATAL_ERROR "${lib} has an object with a .ctors section (a dynamic initialiser)")
  endif()
endforeach()
message(STATUS "${EXE}: imports ${dlls}; constructor list empty")

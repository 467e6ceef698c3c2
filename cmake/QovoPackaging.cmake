# Building MSI packages with wixl and cabinets with gcab.
find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
find_program(GCAB gcab REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The time that packages and cabinets record: SOURCE_DATE_EPOCH when the
# configuration is made with it, else a fixed one, never the clock, so that
# two builds give the same bytes.
function(qovo_source_date out)
  if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
  else()
    set(${out} 946684800 PARENT_SCOPE)
  endif()
endfunction()

# qovo_msi(OUTPUT <msi> WXS <source> ARCH x64|arm64|x86 [PACKAGE_CODE {GUID}]
#          [DEFINES NAME=VALUE...] [DEPENDS ...])
# wixl takes file sources relative to the directory of the .wxs file.
# The package's times are those of qovo_source_date(); its package code is PACKAGE_CODE
# when given, else the random one wixl makes (then the bytes differ by it).
# wixl has no arm64 target: such a package is built as x64 and its summary
# information then names the Arm64 platform, which is what the Windows
# Installer reads.
function(qovo_msi)
  cmake_parse_arguments(M "" "OUTPUT;WXS;ARCH;PACKAGE_CODE" "DEFINES;DEPENDS" ${ARGN})
  set(defs)
  foreach(d ${M_DEFINES})
    list(APPEND defs -D ${d})
  endforeach()
  get_filename_component(wxs_dir ${M_WXS} DIRECTORY)
  set(wixl_arch ${M_ARCH})
  qovo_source_date(time)
  set(stamp ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/msistamp.py)
  set(fixup)
  set(code)
  if(M_PACKAGE_CODE)
    set(code --package-code ${M_PACKAGE_CODE})
  endif()
  if(M_ARCH STREQUAL "arm64")
    set(wixl_arch x64)
    set(fixup COMMAND ${MSIBUILD} ${M_OUTPUT} -s "Installation Database" Qovolane "Arm64\;1033")
  endif()
  add_custom_command(OUTPUT ${M_OUTPUT}
    COMMAND ${WIXL} -a ${wixl_arch} ${defs} -o ${M_OUTPUT} ${M_WXS}
    ${fixup}
    COMMAND ${Python3_EXECUTABLE} ${stamp} ${M_OUTPUT} --time ${time} ${code}
    WORKING_DIRECTORY ${wxs_dir}
    DEPENDS ${M_WXS} ${M_DEPENDS} ${stamp}
    COMMENT "wixl ${M_OUTPUT}" VERBATIM)
endfunction()

# qovo_cab(OUTPUT <cab> FILES <file id>=<path>...)
# The cabinet holds each file under its MSI file id; its files' times are
# those of qovo_source_date(), which keeps the cabinet the same from build to build.
function(qovo_cab)
  cmake_parse_arguments(C "" "OUTPUT" "FILES" ${ARGN})
  qovo_source_date(time)
  get_filename_component(stage ${C_OUTPUT} NAME_WE)
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${stage}.cabstage)
  file(MAKE_DIRECTORY ${stage})
  set(cmds)
  set(ids)
  set(deps)
  foreach(f ${C_FILES})
    string(REPLACE "=" ";" pair ${f})
    list(GET pair 0 id)
    list(GET pair 1 path)
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy ${path} ${stage}/${id})
    list(APPEND ids ${id})
    list(APPEND deps ${path})
  endforeach()
  add_custom_command(OUTPUT ${C_OUTPUT}
    ${cmds}
    COMMAND touch -d @${time} ${ids}
    COMMAND ${GCAB} -c ${C_OUTPUT} ${ids}
    WORKING_DIRECTORY ${stage}
    DEPENDS ${deps}
    COMMENT "gcab ${C_OUTPUT}" VERBATIM)
endfunction()

# Building MSI packages with wixl and cabinets with gcab.
find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
find_program(GCAB gcab REQUIRED)

# qovo_msi(OUTPUT <msi> WXS <source> ARCH x64|arm64|x86 [DEFINES NAME=VALUE...] [DEPENDS ...])
# wixl takes file sources relative to the directory of the .wxs file.
# wixl has no arm64 target: such a package is built as x64 and its summary
# information then names the Arm64 platform, which is what the Windows
# Installer reads.
function(qovo_msi)
  cmake_parse_arguments(M "" "OUTPUT;WXS;ARCH" "DEFINES;DEPENDS" ${ARGN})
  set(defs)
  foreach(d ${M_DEFINES})
    list(APPEND defs -D ${d})
  endforeach()
  get_filename_component(wxs_dir ${M_WXS} DIRECTORY)
  set(wixl_arch ${M_ARCH})
  set(fixup)
  if(M_ARCH STREQUAL "arm64")
    set(wixl_arch x64)
    set(fixup COMMAND ${MSIBUILD} ${M_OUTPUT} -s "Installation Database" Qovolane "Arm64\;1033")
  endif()
  add_custom_command(OUTPUT ${M_OUTPUT}
    COMMAND ${WIXL} -a ${wixl_arch} ${defs} -o ${M_OUTPUT} ${M_WXS}
    ${fixup}
    WORKING_DIRECTORY ${wxs_dir}
    DEPENDS ${M_WXS} ${M_DEPENDS}
    COMMENT "wixl ${M_OUTPUT}" VERBATIM)
endfunction()

# qovo_cab(OUTPUT <cab> FILES <file id>=<path>...)
# The cabinet holds each file under its MSI file id; fixed time stamps keep
# the cabinet the same from build to build.
function(qovo_cab)
  cmake_parse_arguments(C "" "OUTPUT" "FILES" ${ARGN})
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
    COMMAND touch -d @946684800 ${ids}
    COMMAND ${GCAB} -c ${C_OUTPUT} ${ids}
    WORKING_DIRECTORY ${stage}
    DEPENDS ${deps}
    COMMENT "gcab ${C_OUTPUT}" VERBATIM)
endfunction()

# The Debian package of the SDK: it declares what it needs, carries the
# manual page, copyright and changelog, lintian finds no error in it, and
# qovo-mkstub from a scratch root it was unpacked into (dpkg -x) builds a
# stub that runs, with the same bytes each time, also from packages in a
# folder whose name holds what CMake and the shell would read as code.
#   cmake -DBUILD=<win build> -DWORK=<dir> -DWINE_RUN=<wine-run.sh> -DCPACK=<cpack> -DLINTIAN=<lintian>
#         -DMSI_AMD64= -DMSI_ARM64= -DCAB= -DCERT=<der> -DVERSION=a.b.c.d
#         [-DSAME_AS=<exe the build made from these inputs>] -P check-deb.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sdk-util.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
sdk_run("cpack -G DEB" ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}/cpack)
file(GLOB deb ${WORK}/cpack/qovostub-sdk_*_all.deb)
if(NOT deb)
  message(FATAL_ERROR "cpack made no qovostub-sdk_*_all.deb in ${WORK}/cpack")
endif()
foreach(field_want IN ITEMS "Depends=g++-mingw-w64-i686" "Depends=mingw-w64-i686-dev" "Depends=python3"
                            "Depends=cmake" "Recommends=osslsigncode")
  string(REPLACE "=" ";" pair ${field_want})
  list(GET pair 0 field)
  list(GET pair 1 want)
  execute_process(COMMAND dpkg-deb -f ${deb} ${field} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The package names alone, without version constraints.
  string(REGEX REPLACE " *\\([^)]*\\)" "" names "${value}")
  string(REPLACE ", " ";" names "${names}")
  if(NOT want IN_LIST names)
    message(FATAL_ERROR "${deb}: ${field} is '${value}', without ${want}")
  endif()
endforeach()

execute_process(COMMAND ${LINTIAN} ${deb} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${out}")
if(errors OR NOT rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "lintian ${deb} (${rc}):\n${out}${err}")
endif()

set(root ${WORK}/root)
sdk_run("dpkg -x" dpkg -x ${deb} ${root})
foreach(f usr/share/man/man1/qovo-mkstub.1.gz usr/share/doc/qovostub-sdk/copyright usr/share/doc/qovostub-sdk/changelog.gz)
  if(NOT EXISTS ${root}/${f})
    message(FATAL_ERROR "${deb} has no ${f}")
  endif()
endforeach()
set(mkstub ${root}/usr/bin/qovo-mkstub)
execute_process(COMMAND ${mkstub} --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
execute_process(COMMAND dpkg-deb -f ${deb} Version OUTPUT_VARIABLE deb_version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "qovo-mkstub ${deb_version}\n")
  message(FATAL_ERROR "qovo-mkstub --version gave ${rc} and '${out}', not 'qovo-mkstub ${deb_version}'")
endif()
# The second run takes its packages from that folder.
set(odd "${WORK}/odd \"q\" $HOME \${x} @y@ $(touch canary) #")
file(MAKE_DIRECTORY "${odd}")
foreach(p MSI_AMD64 MSI_ARM64 CAB)
  get_filename_component(name ${${p}} NAME)
  file(COPY_FILE ${${p}} "${odd}/${name}")
  set(b_${p} "${odd}/${name}")
endforeach()
set(a_MSI_AMD64 ${MSI_AMD64})
set(a_MSI_ARM64 ${MSI_ARM64})
set(a_CAB ${CAB})
# Its private build trees go to a temporary directory of the check's own,
# which must be empty again afterwards.
file(MAKE_DIRECTORY ${WORK}/tmp)
# The version block names the file: both name the build tree's.
foreach(run a b)
  sdk_run("qovo-mkstub from the unpacked package" ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/tmp
          ${mkstub} -o ${WORK}/Setup-${run}.exe
          "--package=amd64=${${run}_MSI_AMD64}" "--package=arm64=${${run}_MSI_ARM64}" "--package=any=${${run}_CAB}"
          --cert ${CERT} --product-version ${VERSION} --original-filename QovoStub.exe)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/Setup-a.exe ${WORK}/Setup-b.exe RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qovo-mkstub gave different bytes for the same inputs")
endif()
# Built the way the build tree builds its own stub, so the bytes are the same.
if(SAME_AS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/Setup-a.exe ${SAME_AS} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qovo-mkstub's stub differs from ${SAME_AS}, built from the same inputs")
  endif()
endif()
string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$" "\\1\\\\.\\2\\\\.\\3r\\4" shown ${VERSION})
sdk_check_stub(${WORK}/Setup-a.exe ${WORK} "${shown}" ${MSI_AMD64} ${MSI_ARM64} ${CAB})
file(GLOB left ${WORK}/tmp/* ${WORK}/*.partial ${WORK}/canary ${WORK}/*/canary)
if(left)
  message(FATAL_ERROR "qovo-mkstub left ${left} behind")
endif()
file(REMOVE_RECURSE ${WORK})
